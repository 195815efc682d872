#include "keyscan.h"

#include <string>

namespace orv {

int findword(dosreader& r, const keyset& keys) {
  std::string w;
  for (;;) {
    int k = -1;
    r.inplace([&](const unsigned char* first, const unsigned char* last) {
      chunk c;
      const keyhit h = findkey(blocktext<>(last), first, keys, c);
      if (h.key < 0) return h.at;
      k = h.key;
      return h.at + keys.text(static_cast<size_t>(k)).size();
    });
    if (k >= 0) return k;
    // The block could not tell about the next word: it is read the plain
    // way, and the search goes on in place behind it.
    if (!r.word(w, keys.keep())) return -1;
    if (k = keys.find(w); k >= 0) return k;
  }
}

}  // namespace orv
