#pragma once
// The one step of the feeds whose answer goes whole to its store: `Hand`
// names the store (a `LayerFeed` of `FeedStores`) and the payload's member
// that is the answer, none for the payload itself; `HandedIn` finds a
// payload's line in a list of them.

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "app/state/feed_stores.hpp"

namespace gustline::feed_intake {

template <class>
struct MemberOf;
template <class Owner, class Member>
struct MemberOf<Member Owner::*> {
  using owner = Owner;
  using type = Member;
};
template <>
struct MemberOf<std::nullptr_t> {
  using owner = void;
};
template <auto Store, auto Member = nullptr>
struct Hand {
  using Payload = std::conditional_t<std::is_null_pointer_v<decltype(Member)>,
                                     typename MemberOf<decltype(Store)>::type::value_type,
                                     typename MemberOf<decltype(Member)>::owner>;
  static void to(FeedStores& f, Payload& p) {
    if constexpr (std::is_null_pointer_v<decltype(Member)>)
      (f.*Store).hand(std::move(p));
    else
      (f.*Store).hand(std::move(p.*Member));
  }
};

template <class Payload, class Table>
struct HandedIn;
template <class Payload, class... H>
struct HandedIn<Payload, std::tuple<H...>> {
  static constexpr std::size_t count = (std::size_t{std::is_same_v<Payload, typename H::Payload>} + ...);
  static void to(FeedStores& f, Payload& p) {
    (
        [&] {
          if constexpr (std::is_same_v<Payload, typename H::Payload>) H::to(f, p);
        }(),
        ...);
  }
};

}  // namespace gustline::feed_intake
