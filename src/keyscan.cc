#include "keyscan.h"

#include <string>

namespace orv {

spelled findword(dosreader& r, const keyset& keys, bool skip) {
  std::string w;
  for (;;) {
    spelled k = spelled::nokey();
    r.inplace([&](const unsigned char* first, const unsigned char* last) {
      keychunk c;
      const unsigned char* const from = skip ? skipnokeys(first, last, keys) : first;
      const keyhit h = findkey(blocktext<>(last), from, keys, c);
      if (!h.found.iskey()) return h.at;
      k = h.found;
      return h.at + keys.text(k.index()).size();
    });
    if (k.iskey()) return k;
    // The block could not tell about the next word: it is read the plain
    // way, and the search goes on in place behind it.
    if (!r.word(w, keys.keep())) return spelled::nokey();
    if (k = keys.find(w); k.iskey()) return k;
  }
}

}  // namespace orv
