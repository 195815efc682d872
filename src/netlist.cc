/*
 * Turns the network list into parallel letter and name entries numbered from 1. The reader opens
 * the file, parses it into a local list, then checks the letters; the caller's list is replaced
 * only when every entry passes.
 */
#include "netlist.h"

#include "platform.h"

namespace orv {

void parsenetlist(dosreader& in, netlist& out, std::vector<netplace>* places) {
  std::string letter;
  std::string name;
  std::string rest;
  size_t line = 1;
  // Slot 0 is a placeholder, so places[n] describes the same entry as out.grp[n].
  if (places != nullptr) places->assign(1, netplace{});
  while (!in.metend()) {
    if (!in.chars(1, letter)) break;
    netplace at{line, line};
    if (letter[0] == '\n') ++line;
    line += in.skipblanklines();
    at.nameline = line;
    // The name may run up to the very end of the file, which then counts.
    if (!in.word(name)) break;
    // Stored only after both reads succeed, so a trailing letter without a name adds no entry.
    out.grp.push_back(static_cast<unsigned char>(letter[0]));
    out.grpname.push_back(name);
    if (places != nullptr) places->push_back(at);
    // Normally the line end.
    if (in.chars(1, rest) && rest[0] == '\n') ++line;
  }
}

// Returns the entry's number, or 0 when all letters pass or the list is empty.
size_t firstbadentry(const netlist& nets) {
  for (size_t n = 1; n <= nets.numgroups(); ++n) {
    if (!isletter(nets.grp[n])) return n;
  }
  return 0;
}

outcome readnetlist(netlist& out, std::vector<netplace>* places) {
  std::FILE* f = openfixed(netlistfile);
  if (f == nullptr) return failure{"Error opening ORVANTIS.CFG! Read the Documentation!\n"};
  netlist nets;
  {
    filesource src(f);
    dosreader in(src);
    // Places are filled before the check, so they are available even when it fails.
    parsenetlist(in, nets, places);
  }
  if (size_t bad = firstbadentry(nets); bad != 0) {
    return failure{
        "\nCheck your ORVANTIS.CFG! It should be in the form of:\n\n"
        "x Domain\n\nWhere x is the Echo Area group defined in Ezy Config for this network,\n"
        "and Domain is the name of this Network, for example:\n\nW Worldnet\n\n"
        "On this line, the Echo area group is W and the Domain name is Worldnet.\n"
        "These should be one per line, one line per network.\n"
        "( Note the space between 'x' and 'Domain' )\n\n"
        "The error was in line " +
        std::to_string(bad) + "\n\n"};
  }
  out = std::move(nets);
  return std::nullopt;
}

}  // namespace orv
