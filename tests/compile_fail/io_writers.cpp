// A buffered writer over a borrowed stream cannot hand the stream back as
// an owned writer; the message names the call that flushes it instead.
#include "tarn/std.hpp"

tarn::io::Result<tarn::Unit> borrowed(const tarn::net::TcpStream& stream, tarn::fs::File& file) {
  tarn::io::LineWriter<const tarn::net::TcpStream&> lines(stream);
  tarn::io::BufWriter<tarn::fs::File&> blocks(file);
  // The control: flushing works over references, into_inner over owners.
  TARN_TRY(lines.flush());
  TARN_TRY(blocks.flush());
  tarn::io::LineWriter<tarn::io::Cursor<tarn::Vec<tarn::u8>>> owned(tarn::io::Cursor(tarn::Vec<tarn::u8>{}));
  (void)owned.into_inner();
#if CASE == 1  // error: call flush\(\)
  (void)lines.into_inner();
#elif CASE == 2  // error: call flush\(\)
  (void)blocks.into_inner();
#endif
  return tarn::Ok();
}
