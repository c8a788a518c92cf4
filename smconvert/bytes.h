// Bytes in memory that nothing fills before they are written, so that a file read whole and a
// table made whole are each touched once.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>

namespace smconvert {

class byte_buffer {
  public:
    byte_buffer() = default;
    explicit byte_buffer(std::size_t capacity) : bytes_(new char[capacity]), capacity_(capacity) {}

    std::string_view view() const { return {bytes_.get(), used_}; }
    std::size_t spare() const { return capacity_ - used_; }

    // Room for n bytes after those used; the buffer grows, keeping them, where it must.
    char* room(std::size_t n) {
        if (capacity_ - used_ < n) {
            const std::size_t capacity = capacity_ * 2 > used_ + n ? capacity_ * 2 : used_ + n;
            std::unique_ptr<char[]> bytes(new char[capacity]);
            if (used_) std::memcpy(bytes.get(), bytes_.get(), used_);
            bytes_ = std::move(bytes);
            capacity_ = capacity;
        }
        return bytes_.get() + used_;
    }
    // The bytes of the last room up to `end` are used.
    void commit(const char* end) { used_ = static_cast<std::size_t>(end - bytes_.get()); }
    // None used, the room kept for the next.
    void clear() { used_ = 0; }

  private:
    std::unique_ptr<char[]> bytes_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
};

// Takes the bytes of an output a block at a time, as they are made.
using block_sink = std::function<void(std::string_view block)>;

} // namespace smconvert
