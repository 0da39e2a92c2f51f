// What the check of public names must catch (the lines marked "flagged") and
// what it must let pass, next to the real headers.
#pragma once

#include "tarn/std/fs.hpp"

namespace tarn::std::fixture {

namespace sys_fs = ::tarn::std::sys::unix_::fs;

class Leaky {
 public:
  explicit Leaky(sys_fs::File f);                // flagged: spelled through an alias
  const sys::unix_::fs::FileAttr& attr() const;  // flagged
  using Kind = sys::unix_::fs::FileType;         // flagged: a public member alias
  Kind kind() const;                             // flagged: an alias to an internal type
  Option<sys_fs::DirEntry> entry() const;        // flagged: as a template argument
  io::Result<u64> len() const;
  io::IoSlice slice() const;  // re-exported by io
  friend void visit(const sys::unix_::fs::File&);  // flagged: found by argument lookup
  template <class T>
  sys_fs::FileAttr attr_of(const T&) const;  // flagged: a template's pattern

 protected:
  sys_fs::File held_;  // flagged: a derived class reaches it

 private:
  friend struct sys_common::Inner;
  explicit Leaky(sys_fs::FileAttr a);
  using Inner = sys_fs::File;
  const Inner& as_inner() const;
  sys_fs::File inner_;
};

void take(sys::unix_::fs::OpenOptions o);  // flagged

namespace detail {
void hidden(sys::unix_::fs::File f);
}

}  // namespace tarn::std::fixture
