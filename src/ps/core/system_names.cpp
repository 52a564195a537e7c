// The system name table of the language's binary encodings.
#include <iterator>

#include "ps/core/binary_sequence.h"

namespace veltrip {
namespace {

// clang-format off
// From index 0: within reach of a one-byte binary token.
constexpr std::string_view kShortIndexNames[] = {
    "abs", "add", "aload", "anchorsearch", "and", "arc", "arcn", "arct", "arcto", "array",
    "ashow", "astore", "awidthshow", "begin", "bind", "bitshift", "ceiling", "charpath", "clear",
    "cleartomark", "clip", "clippath", "closepath", "concat", "concatmatrix", "copy", "count",
    "counttomark", "currentcmykcolor", "currentdash", "currentdict", "currentfile", "currentfont",
    "currentgray", "currentgstate", "currenthsbcolor", "currentlinecap", "currentlinejoin",
    "currentlinewidth", "currentmatrix", "currentpoint", "currentrgbcolor", "currentshared",
    "curveto", "cvi", "cvlit", "cvn", "cvr", "cvrs", "cvs", "cvx", "def", "defineusername",
    "dict", "div", "dtransform", "dup", "end", "eoclip", "eofill", "eoviewclip", "eq", "exch",
    "exec", "exit", "file", "fill", "findfont", "flattenpath", "floor", "flush", "flushfile",
    "for", "forall", "ge", "get", "getinterval", "grestore", "gsave", "gstate", "gt",
    "identmatrix", "idiv", "idtransform", "if", "ifelse", "image", "imagemask", "index",
    "ineofill", "infill", "initviewclip", "inueofill", "inufill", "invertmatrix", "itransform",
    "known", "le", "length", "lineto", "load", "loop", "lt", "makefont", "matrix", "maxlength",
    "mod", "moveto", "mul", "ne", "neg", "newpath", "not", "null", "or", "pathbbox", "pathforall",
    "pop", "print", "printobject", "put", "putinterval", "rcurveto", "read", "readhexstring",
    "readline", "readstring", "rectclip", "rectfill", "rectstroke", "rectviewclip", "repeat",
    "restore", "rlineto", "rmoveto", "roll", "rotate", "round", "save", "scale", "scalefont",
    "search", "selectfont", "setbbox", "setcachedevice", "setcachedevice2", "setcharwidth",
    "setcmykcolor", "setdash", "setfont", "setgray", "setgstate", "sethsbcolor", "setlinecap",
    "setlinejoin", "setlinewidth", "setmatrix", "setrgbcolor", "setshared", "shareddict", "show",
    "showpage", "stop", "stopped", "store", "string", "stringwidth", "stroke", "strokepath",
    "sub", "systemdict", "token", "transform", "translate", "truncate", "type", "uappend",
    "ucache", "ueofill", "ufill", "undef", "upath", "userdict", "ustroke", "viewclip",
    "viewclippath", "where", "widthshow", "write", "writehexstring", "writeobject", "writestring",
    "wtranslation", "xor", "xshow", "xyshow", "yshow", "FontDirectory", "SharedFontDirectory",
    "Courier", "Courier-Bold", "Courier-BoldOblique", "Courier-Oblique", "Helvetica",
    "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique", "Symbol", "Times-Bold",
    "Times-BoldItalic", "Times-Italic", "Times-Roman", "execuserobject", "currentcolor",
    "currentcolorspace", "currentglobal", "execform", "filter", "findresource", "globaldict",
    "makepattern", "setcolor", "setcolorspace", "setglobal", "setpagedevice", "setpattern"};

// The second table starts at the first index that does not fit in one byte. The first one holds
// 226 names, 0 to 225, so the indices 226 to 255 belong to neither table and have no name. Keeping
// this start fixed, rather than deriving it from the size of the first table, means that names
// added there would not renumber the ones here.
constexpr uint32_t kFirstLongIndex = 256;
// An entry's position is its number, counted from kFirstLongIndex: "=" is 256, "==" is 257 and
// "atan" is 262. The order is therefore part of the encoding. Sorting the list, dropping a name or
// inserting one in the middle would silently give every later index another meaning. That is also
// why the alphabetical runs start afresh several times, and why the single letters sit between
// "cleardictstack" and "setvmthreshold". The binary name tokens read by TokenReader carry one byte
// and so cannot reach this table.
constexpr std::string_view kLongIndexNames[] = {
    "=", "==", "ISOLatin1Encoding", "StandardEncoding", "[", "]", "atan", "banddevice",
    "bytesavailable", "cachestatus", "closefile", "colorimage", "condition", "copypage", "cos",
    "countdictstack", "countexecstack", "cshow", "currentblackgeneration", "currentcacheparams",
    "currentcolorscreen", "currentcolortransfer", "currentcontext", "currentflat",
    "currenthalftone", "currenthalftonephase", "currentmiterlimit", "currentobjectformat",
    "currentpacking", "currentscreen", "currentstrokeadjust", "currenttransfer",
    "currentundercolorremoval", "defaultmatrix", "definefont", "deletefile", "detach",
    "deviceinfo", "dictstack", "echo", "erasepage", "errordict", "execstack", "executeonly",
    "exp", "false", "filenameforall", "fileposition", "fork", "framedevice", "grestoreall",
    "handleerror", "initclip", "initgraphics", "initmatrix", "instroke", "inustroke", "join",
    "kshow", "ln", "lock", "log", "mark", "monitor", "noaccess", "notify", "nulldevice",
    "packedarray", "quit", "rand", "rcheck", "readonly", "realtime", "renamefile", "renderbands",
    "resetfile", "reversepath", "rootfont", "rrand", "run", "scheck", "setblackgeneration",
    "setcachelimit", "setcacheparams", "setcolorscreen", "setcolortransfer", "setfileposition",
    "setflat", "sethalftone", "sethalftonephase", "setmiterlimit", "setobjectformat",
    "setpacking", "setscreen", "setstrokeadjust", "settransfer", "setucacheparams",
    "setundercolorremoval", "sin", "sqrt", "srand", "stack", "status", "statusdict", "true",
    "ucachestatus", "undefinefont", "usertime", "ustrokepath", "version", "vmreclaim", "vmstatus",
    "wait", "wcheck", "xcheck", "yield", "defineuserobject", "undefineuserobject", "UserObjects",
    "cleardictstack", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "a", "b", "c", "d", "e", "f", "g", "h",
    "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z",
    "setvmthreshold", "<<", ">>", "currentcolorrendering", "currentdevparams", "currentoverprint",
    "currentpagedevice", "currentsystemparams", "currentuserparams", "defineresource",
    "findencoding", "gcheck", "glyphshow", "languagelevel", "product", "pstack", "resourceforall",
    "resourcestatus", "revision", "serialnumber", "setcolorrendering", "setdevparams",
    "setoverprint", "setsystemparams", "setuserparams", "startjob", "undefineresource",
    "GlobalFontDirectory", "ASCII85Decode", "ASCII85Encode", "ASCIIHexDecode", "ASCIIHexEncode",
    "CCITTFaxDecode", "CCITTFaxEncode", "DCTDecode", "DCTEncode", "LZWDecode", "LZWEncode",
    "NullEncode", "RunLengthDecode", "RunLengthEncode", "SubFileDecode", "CIEBasedA",
    "CIEBasedABC", "DeviceCMYK", "DeviceGray", "DeviceRGB", "Indexed", "Pattern", "Separation",
    "CIEBasedDEF", "CIEBasedDEFG", "DeviceN"};
// clang-format on

}  // namespace

// Turns an index into the spelling of a name and no more: it makes no name object, and does not
// look whether the name is defined. Any 32-bit index may be passed; one without an entry gives an
// empty text, which the caller has to test for, as ReadSystemName does before it raises
// syntaxerror. The text is a view of a string literal, so it stays good for the life of the
// program and needs no copy.
std::string_view PSCAN_SystemName(uint32_t index) {
  // Unsigned, so one comparison covers the whole range: 63 gives "exec", 225 gives "setpattern",
  // and 226 goes on to the test below.
  if (index < std::size(kShortIndexNames)) return kShortIndexNames[index];
  // The lower bound is tested first, so the subtraction runs only when it cannot wrap. Index 230
  // stops here, where 230 - 256 would be 4294967270 in 32 bits. Index 262 passes and becomes entry
  // 6.
  const bool is_long =
      index >= kFirstLongIndex && index - kFirstLongIndex < std::size(kLongIndexNames);
  // No entry of either table is an empty string, so an empty answer can only mean that the index
  // has no name.
  return is_long ? kLongIndexNames[index - kFirstLongIndex] : std::string_view();
}

}  // namespace veltrip
