// Loading a shared library (an encoder) at run time.
#pragma once

#include <string>

namespace audio::platform {

using ModuleHandle = void*;

// Loads a module by its Windows file name ("LAME_ENC.DLL"). On Windows the
// system's search order applies; elsewhere the name is mapped to the native
// shared-library name, looked for first beside this library and then on the
// system's search path. Null when it cannot be loaded.
[[nodiscard]] ModuleHandle LoadModule(const char* name);
// Where LoadModule looks for `name`, in order, in words for a message.
std::string DescribeModuleSearch(const char* name);
// The address of an exported symbol, or null.
void* FindSymbol(ModuleHandle module, const char* symbol);
void FreeModule(ModuleHandle module);

// Owns a loaded module and frees it when it goes out of scope.
class ScopedModule {
 public:
  explicit ScopedModule(ModuleHandle module = nullptr) : module_(module) {}
  ~ScopedModule() {
    if (module_ != nullptr) FreeModule(module_);
  }
  ScopedModule(const ScopedModule&) = delete;
  ScopedModule& operator=(const ScopedModule&) = delete;

  ModuleHandle Get() const { return module_; }
  explicit operator bool() const { return module_ != nullptr; }

 private:
  ModuleHandle module_;
};

}  // namespace audio::platform
