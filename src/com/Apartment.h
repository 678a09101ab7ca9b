#pragma once

// A COM apartment for the calling thread, for as long as the guard lives.
#include <windows.h>

#include <objbase.h>

namespace codewiz::com {

class Apartment {
 public:
  explicit Apartment(DWORD model = COINIT_APARTMENTTHREADED)
      : status_(CoInitializeEx(nullptr, model)) {}
  // Each successful CoInitializeEx, S_FALSE too, wants its CoUninitialize.
  ~Apartment() {
    if (SUCCEEDED(status_))
      CoUninitialize();
  }
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;

  // S_OK for a new apartment, S_FALSE when the thread had one of that kind.
  HRESULT status() const { return status_; }

 private:
  HRESULT status_;
};

}  // namespace codewiz::com
