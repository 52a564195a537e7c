#include "xml/xml_name.h"

#include <mutex>

#include "runtime/str_map.h"
#include "runtime/thread_var.h"

namespace veltrip {
namespace {

constinit ThreadSpinLock names_lock;
constinit StringSet* names = nullptr;

}  // namespace

const char* XmlName::Intern(std::string_view text) {
  Class();  // so that the end of the runtime frees the names
  const std::lock_guard lock(names_lock);
  if (!names) names = new StringSet;
  return names->Intern(text).data();
}

void XmlName::FactoryDone() {
  const std::lock_guard lock(names_lock);
  delete std::exchange(names, nullptr);
}

}  // namespace veltrip
