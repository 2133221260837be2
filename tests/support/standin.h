#pragma once
#include "platform/runtime/form.h"

#include <algorithm>
#include <cstddef>

namespace zorva::test {

template <std::size_t N> struct FormName {
    char text[N];
    constexpr FormName(const char (&name)[N]) { std::copy_n(name, N, text); }
};

// An empty window under a given name: stands for a window that the one under
// test opens by name, or keeps the program running as another window would.
//   using Form12 = test::StandIn<"Form12">;
template <FormName Id> class StandIn : public Form {
public:
    static constexpr const char* Name = Id.text;
    StandIn() : Form({.caption = QString::fromLatin1(Id.text), .place = {0, 0, 3000, 2000}}) {}
};

} // namespace zorva::test
