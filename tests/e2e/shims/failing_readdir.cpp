// Preloaded under the program (LD_PRELOAD) by the end-to-end tests: readdir returns the
// first entry of a folder and then fails with the errno in GRIXZARN_READDIR_ERRNO, as a
// folder on a failing disk (EIO) or one whose inode numbers do not fit (EOVERFLOW) does.
// Both readdir and readdir64 are replaced, so the build's own offset size is left out here.
#undef _TIME_BITS
#undef _FILE_OFFSET_BITS

#include <dirent.h>
#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>

namespace {

template <typename Entry>
Entry* ReadFailingPartWay(DIR* directory, Entry* (*next)(DIR*)) {
  static DIR* seen = nullptr;
  const char* error = std::getenv("GRIXZARN_READDIR_ERRNO");
  if (error == nullptr) return next(directory);
  if (seen != directory) {  // the first entry of each listing comes through
    seen = directory;
    return next(directory);
  }
  errno = std::atoi(error);
  return nullptr;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

dirent* readdir(DIR* directory) {
  static const auto next = Next<dirent* (*)(DIR*)>("readdir");
  return ReadFailingPartWay(directory, next);
}

#if defined(__GLIBC__)
dirent64* readdir64(DIR* directory) {
  static const auto next = Next<dirent64* (*)(DIR*)>("readdir64");
  return ReadFailingPartWay(directory, next);
}
#endif
}
