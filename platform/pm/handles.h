// Handles of the window system: one allocator for every kind of object it
// hands out (windows, presentation spaces, bitmaps, pointers, the anchor
// block and the message queue).
//
// A handle carries its kind in its top four bits and a serial number in the
// other 28, so a handle of one kind is never a handle of another: a bitmap
// handle given where a presentation space is wanted finds nothing, and the
// call fails as it fails on PM. Kind 0 is never used, so the small constant
// handles (HWND_DESKTOP, HWND_TOP, ...) are no handle of any kind.
#pragma once

#include <map>
#include <utility>

#include "os2def.h"

namespace os2pm {

enum class HandleKind : ULONG {
    Window = 1,
    PresentationSpace = 2,
    Bitmap = 3,
    Pointer = 4,
    AnchorBlock = 5,
    MessageQueue = 6,
};

constexpr int handleKindShift = 28;
constexpr ULONG handleSerialMask = (ULONG(1) << handleKindShift) - 1;

constexpr LHANDLE makeHandle(HandleKind kind, ULONG serial) {
    return (static_cast<ULONG>(kind) << handleKindShift) | (serial & handleSerialMask);
}

constexpr bool isHandleOf(LHANDLE handle, HandleKind kind) {
    return (handle >> handleKindShift) == static_cast<ULONG>(kind) && (handle & handleSerialMask) != 0;
}

// The thread's anchor block and message queue: one of each, as the layer
// runs its windows on one thread.
constexpr HAB anchorBlock = makeHandle(HandleKind::AnchorBlock, 1);
constexpr HMQ messageQueue = makeHandle(HandleKind::MessageQueue, 1);

// The objects of one kind, by handle. New handles count up and are not
// given again until the serial numbers run out (2^28 of each kind); then
// the count starts over, passing the handles still in the table. Objects
// stay where they are while others come and go (a pointer to one holds
// until it is erased). Iteration is in handle order: the order of creation
// until the count starts over.
template <class Object>
class HandleTable {
  public:
    // Serial numbers start at firstSerial (tests start near the end).
    explicit HandleTable(HandleKind kind, ULONG firstSerial = 1) : kind_(kind), next_(firstSerial) {}
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    // Keeps the object under a new handle of the table's kind.
    std::pair<LHANDLE, Object*> add(Object object) {
        LHANDLE handle = makeHandle(kind_, next_);
        while (objects_.count(handle)) {
            advance();
            handle = makeHandle(kind_, next_);
        }
        advance();
        auto placed = objects_.emplace(handle, std::move(object)).first;
        return {handle, &placed->second};
    }

    // The object, or null for a handle of another kind or of none.
    Object* find(LHANDLE handle) {
        if (!isHandleOf(handle, kind_)) return nullptr;
        auto it = objects_.find(handle);
        return it == objects_.end() ? nullptr : &it->second;
    }

    bool erase(LHANDLE handle) { return isHandleOf(handle, kind_) && objects_.erase(handle) > 0; }

    auto begin() { return objects_.begin(); }
    auto end() { return objects_.end(); }

  private:
    void advance() { next_ = next_ == handleSerialMask ? 1 : next_ + 1; }

    HandleKind kind_;
    ULONG next_;
    std::map<LHANDLE, Object> objects_;
};

}  // namespace os2pm
