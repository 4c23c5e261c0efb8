// The path builder declared in lumo/path.h: the host joins, expands and maps
// product roots for the module.

#include "lumo/path.h"

#include "host/util/env.h"
#include "host/util/path_join.h"
#include "host/util/product_root.h"

namespace lumo {

template <typename C>
Path_T<C>::Path_T(C sep, bool expand) : sep_(sep), expand_(expand)
{
}

template <typename C>
Path_T<C>::Path_T(Arg p1, C sep, bool expand) : sep_(sep), expand_(expand)
{
  join(p1);
}

template <typename C>
Path_T<C>::Path_T(Arg p1, Arg p2, C sep, bool expand) : sep_(sep), expand_(expand)
{
  join(p1).join(p2);
}

template <typename C>
Path_T<C>::Path_T(Arg p1, Arg p2, Arg p3, C sep, bool expand) : sep_(sep), expand_(expand)
{
  join(p1).join(p2).join(p3);
}

template <typename C>
Path_T<C>::Path_T(Arg p1, Arg p2, Arg p3, Arg p4, C sep, bool expand)
  : sep_(sep), expand_(expand)
{
  join(p1).join(p2).join(p3).join(p4);
}

template <typename C>
Path_T<C>::Path_T(Arg p1, Arg p2, Arg p3, Arg p4, Arg p5, C sep, bool expand)
  : sep_(sep), expand_(expand)
{
  join(p1).join(p2).join(p3).join(p4).join(p5);
}

template <typename C>
Path_T<C>& Path_T<C>::join(Arg part)
{
  String text = expand_ ? expand_env_vars(part.c_str()) : String(part.c_str());
  if (path_.empty())
    path_ = map_product_root(std::move(text));  // the first part decides where the path lives
  else
    path_join(path_, text.c_str(), sep_);
  return *this;
}

template class Path_T<char>;

}  // namespace lumo
