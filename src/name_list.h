// The distinct names of an input: their bytes end to end in one block and
// one offset per name. A name costs its bytes and one offset, where a
// std::string_view per name would cost 16 bytes more on a 64-bit system: on
// inputs of a million distinct names that is a good part of the memory the
// whole check needs.
#ifndef FDPRESERVE_NAME_LIST_H_
#define FDPRESERVE_NAME_LIST_H_

#include <cstddef>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

class NameList {
 public:
  NameList() = default;
  // Name i is bytes [offsets[i], offsets[i + 1]); `offsets` starts at 0 and
  // ends at bytes.size().
  NameList(std::vector<char> bytes, std::vector<std::size_t> offsets)
      : bytes_(std::move(bytes)), offsets_(std::move(offsets)) {}
  // Copies `names`, in their order.
  explicit NameList(const std::vector<std::string_view>& names) {
    for (std::string_view name : names) {
      bytes_.insert(bytes_.end(), name.begin(), name.end());
      offsets_.push_back(bytes_.size());
    }
  }

  std::size_t size() const { return offsets_.size() - 1; }
  bool empty() const { return size() == 0; }
  std::string_view operator[](std::size_t id) const {
    return std::string_view(bytes_.data() + offsets_[id], offsets_[id + 1] - offsets_[id]);
  }
  std::string_view front() const { return (*this)[0]; }
  // Where the offset of name `id` lies: for a prefetch ahead of a read.
  const std::size_t* offset_address(std::size_t id) const { return offsets_.data() + id; }

  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    Iterator(const NameList* list, std::size_t id) : list_(list), id_(id) {}
    std::string_view operator*() const { return (*list_)[id_]; }
    Iterator& operator++() {
      ++id_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++id_;
      return before;
    }
    bool operator==(const Iterator& other) const { return id_ == other.id_; }
    bool operator!=(const Iterator& other) const { return id_ != other.id_; }

   private:
    const NameList* list_;
    std::size_t id_;
  };
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, size()); }

  bool operator==(const NameList& other) const { return offsets_ == other.offsets_ && bytes_ == other.bytes_; }
  bool operator!=(const NameList& other) const { return !(*this == other); }

 private:
  std::vector<char> bytes_;
  std::vector<std::size_t> offsets_{0};
};

#endif  // FDPRESERVE_NAME_LIST_H_
