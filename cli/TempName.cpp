#include "cli/TempName.h"

#include "cli/OutputFile.h"

namespace audio::cli {

std::string TempNameFor(const std::string& target, unsigned process, int attempt) {
  std::string::size_type folderLength = 0;
  for (std::string::size_type i = 0; i < target.size(); ++i) {
    if (IsFolderSeparator(target[i])) folderLength = i + 1;
  }
  const std::string folder = target.substr(0, folderLength);
  const std::string name = target.substr(folder.size());
  const std::string unique = "audioconv-" + std::to_string(process) + "-" + std::to_string(attempt);
  const std::string::size_type dot = name.rfind('.');
  // Without a dot in the file name the extension (if any) lies in the folder
  // part, which the temporary file shares; its own name must then add none.
  if (dot == std::string::npos) return folder + unique;
  return folder + "." + name.substr(0, dot) + "." + unique + name.substr(dot);
}

}  // namespace audio::cli
