// An owned library bitmap: destroyed when it goes out of scope.
#pragma once

#include <allegro.h>

#include <memory>

namespace cellsim {

struct BitmapDeleter {
    void operator()(BITMAP* bitmap) const { destroy_bitmap(bitmap); }
};

using BitmapPtr = std::unique_ptr<BITMAP, BitmapDeleter>;

}  // namespace cellsim
