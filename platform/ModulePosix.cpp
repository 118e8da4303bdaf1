#ifndef _WIN32

#include <dlfcn.h>
#include <strings.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <string>

#include "platform/Module.h"

namespace audio::platform {
namespace {

// The native names of the encoder libraries the Windows build loads by their
// DLL names: their sonames, the names the runtime package installs (an
// unversioned name is only a development link). Any other name is loaded as
// it stands.
struct NameMapping {
  const char* windowsName;
  const char* nativeName;
};
constexpr NameMapping kNativeNames[] = {
    {"LAME_ENC.DLL", "libaudio_lame_enc.so.1"},
    {"BLADEENC.DLL", "libaudio_bladeenc.so.1"},
    {"tooLameF.dll", "libaudio_toolame.so.1"},
};

std::string NativeName(const char* name) {
  for (const NameMapping& mapping : kNativeNames) {
    if (::strcasecmp(name, mapping.windowsName) == 0) return mapping.nativeName;
  }
  return name;
}

// The path of the running executable, or empty.
std::string ExecutablePath() {
  char buffer[4096];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return {};
  return std::string(buffer, static_cast<size_t>(length));
}

// The directory this library was loaded from, with a trailing slash. Linked
// statically into a program, that is the program's directory.
std::string OwnDirectory() {
  Dl_info info;
  if (::dladdr(reinterpret_cast<void*>(&OwnDirectory), &info) == 0 || info.dli_fname == nullptr) {
    return {};
  }
  std::string path = info.dli_fname;
  // For the executable itself the loader reports argv[0], which may be
  // relative or a bare name found on PATH; the program headers tell whether
  // this code lies in the executable.
  Dl_info program;
  const auto* headers = reinterpret_cast<void*>(::getauxval(AT_PHDR));
  if (headers != nullptr && ::dladdr(headers, &program) != 0 &&
      program.dli_fbase == info.dli_fbase) {
    path = ExecutablePath();
  }
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

ModuleHandle LoadModule(const char* name) {
  if (name == nullptr || *name == '\0') return nullptr;
  const std::string native = NativeName(name);
  // A plain name is looked for beside this library first, as Windows does.
  if (native.find('/') == std::string::npos) {
    const std::string directory = OwnDirectory();
    if (!directory.empty()) {
      if (void* module = ::dlopen((directory + native).c_str(), RTLD_NOW | RTLD_LOCAL)) {
        return module;
      }
    }
  }
  return ::dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
}

std::string DescribeModuleSearch(const char* name) {
  const std::string native = NativeName(name != nullptr ? name : "");
  std::string places;
  if (native.find('/') == std::string::npos) {
    const std::string directory = OwnDirectory();
    if (!directory.empty()) places = directory + native + ", then ";
  }
  return places + native +
         " on the system's library search path (LD_LIBRARY_PATH, the run path, "
         "the loader's cache, /lib and /usr/lib)";
}

void* FindSymbol(ModuleHandle module, const char* symbol) {
  if (module == nullptr || symbol == nullptr) return nullptr;
  return ::dlsym(module, symbol);
}

void FreeModule(ModuleHandle module) {
  if (module != nullptr) ::dlclose(module);
}

}  // namespace audio::platform

#endif  // !_WIN32
