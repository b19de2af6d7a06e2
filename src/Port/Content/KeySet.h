#pragma once
// The member names a reader of mods' JSON files takes from one kind of
// object, in one table. The reader names each member through its table
// (kMapKeys("terrain")), which compiles only for a name the table holds:
// the table is every key the reader reads, and the modding guide's pages
// are held to it (ReaderKeys of the content and of the population files).

#include <cstddef>
#include <span>
#include <string_view>

namespace Content {

template <std::size_t N>
struct KeySet {
  std::string_view names[N];

  // The name, as the reader passes it on; only a name of the table.
  consteval const char* operator()(std::string_view name) const {
    for (std::string_view known : names) {
      if (known == name) return known.data();
    }
    throw "the key is not in the reader's table";
  }
  constexpr std::span<const std::string_view> All() const { return names; }
};
template <class... Names>
KeySet(Names...) -> KeySet<sizeof...(Names)>;

// One kind of object and the keys its reader takes, for the guide's tests:
// the kind as the guide's pages name it ("species", "rules.score" ...).
struct ReaderKeyTable {
  const char* kind;
  std::span<const std::string_view> keys;
};

}  // namespace Content
