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

void* FindSymbol(ModuleHandle module, const char* symbol) {
  if (module == nullptr || symbol == nullptr) return nullptr;
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), symbol));
}

void FreeModule(ModuleHandle module) {
  if (module != nullptr) ::FreeLibrary(static_cast<HMODULE>(module));
}

}  // namespace audio::platform

#endif  // _WIN32
