# Writes OUTPUT, a C++ source that holds the text of every PostScript file in FILES.

set(code "#include \"ps/procedures/embedded.h\"\n\n")
string(APPEND code "std::string_view veltrip::EmbeddedProcedures([[maybe_unused]] std::string_view name) {\n")
string(APPEND code "  using namespace std::string_view_literals;\n")
foreach(path ${FILES})
  get_filename_component(name ${path} NAME_WE)
  file(READ ${path} text)
  string(APPEND code "  if (name == \"${name}\") return R\"postscript(${text})postscript\"sv;\n")
endforeach()
string(APPEND code "  return {};\n}\n")
file(WRITE ${OUTPUT} "${code}")
