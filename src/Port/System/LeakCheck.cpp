/*
 * Walks the loaded modules and pins those whose path contains "_dri.so"; without the address
 * sanitizer the function is empty.
 */
#include "Port/System/LeakCheck.h"

// g++ says so with __SANITIZE_ADDRESS__, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define VK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VK_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(VK_ADDRESS_SANITIZER)
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#endif

namespace Port {

void KeepGlDriverForLeakCheck() {
#if defined(VK_ADDRESS_SANITIZER)
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so")) {
          // RTLD_NOLOAD only finds a module already in memory, and RTLD_NODELETE makes it stay
          // there through later dlclose calls.
          dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return 0;
      },
      nullptr);
#endif
}

}  // namespace Port
