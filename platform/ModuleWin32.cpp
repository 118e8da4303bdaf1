/*
 * Windows side of module loading: LoadLibraryA applies the system's search order, GetProcAddress
 * and FreeLibrary take the same handle cast back to HMODULE, and the search is described for
 * messages.
 */
#ifdef _WIN32

#include <windows.h>
// winbase.h keeps a 16-bit era macro of this name.
#undef FreeModule

#include "platform/Module.h"

namespace audio::platform {

ModuleHandle LoadModule(const char* name) {
  if (name == nullptr) return nullptr;
  return reinterpret_cast<ModuleHandle>(::LoadLibraryA(name));
}

std::string DescribeModuleSearch(const char* name) {
  std::string program;
  char path[MAX_PATH];
  // This is the program's own path. A result of MAX_PATH or more means the name was cut short, so
  // the folder is then left out of the message.
  const DWORD length = ::GetModuleFileNameA(nullptr, path, sizeof path);
  if (length > 0 && length < sizeof path) {
    program = path;
    const std::string::size_type slash = program.find_last_of("\\/");
    program = slash == std::string::npos ? std::string() : program.substr(0, slash);
  }
  return std::string(name != nullptr ? name : "") + " in the program's folder" +
         (program.empty() ? "" : " (" + program + ")") +
         ", the system folders, the current folder and the folders of PATH";
}

void* FindSymbol(ModuleHandle module, const char* symbol) {
  if (module == nullptr || symbol == nullptr) return nullptr;
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), symbol));
}

void FreeModule(ModuleHandle module) {
  if (module != nullptr) ::FreeLibrary(static_cast<HMODULE>(module));
}

}  // namespace audio::platform

#endif  // _WIN32
