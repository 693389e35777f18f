/*
 * Holds the process's one current backend, picked lazily and replaceable at run time.
 */
#include "textio/system.h"

namespace textio {

namespace {
System* activeBackend = nullptr;
}

System& sys() {
  if (activeBackend == nullptr) activeBackend = &nativeSystem();
  return *activeBackend;
}

System* installSystem(System* backend) {
  // Through sys(), so even the first install returns the native backend, not null.
  System* previous = &sys();
  activeBackend = backend;
  return previous;
}

}  // namespace textio
