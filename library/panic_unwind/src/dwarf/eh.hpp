// The exception-table (LSDA) reader: finds what a frame wants done for the
// instruction address at which unwinding reached it. Reentrant, allocation
// free, parsed straight from the mapped tables.
#pragma once

#include "tarn/alloc/boxed.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/result.hpp"
#include "tarn/panic_unwind/dwarf/mod.hpp"

namespace tarn::panic_unwind::dwarf::eh {

inline constexpr u8 DW_EH_PE_omit = 0xFF;
inline constexpr u8 DW_EH_PE_absptr = 0x00;

inline constexpr u8 DW_EH_PE_uleb128 = 0x01;
inline constexpr u8 DW_EH_PE_udata2 = 0x02;
inline constexpr u8 DW_EH_PE_udata4 = 0x03;
inline constexpr u8 DW_EH_PE_udata8 = 0x04;
inline constexpr u8 DW_EH_PE_sleb128 = 0x09;
inline constexpr u8 DW_EH_PE_sdata2 = 0x0A;
inline constexpr u8 DW_EH_PE_sdata4 = 0x0B;
inline constexpr u8 DW_EH_PE_sdata8 = 0x0C;

inline constexpr u8 DW_EH_PE_pcrel = 0x10;
inline constexpr u8 DW_EH_PE_textrel = 0x20;
inline constexpr u8 DW_EH_PE_datarel = 0x30;
inline constexpr u8 DW_EH_PE_funcrel = 0x40;
inline constexpr u8 DW_EH_PE_aligned = 0x50;

inline constexpr u8 DW_EH_PE_indirect = 0x80;

// What the parser needs to know about the frame. The bases are asked for
// only when an encoding uses them.
struct FrameContext {
  usize ip;
  usize func_start;
  FnRef<usize()> get_text_start;
  FnRef<usize()> get_data_start;
};

struct PadAction {
  enum Kind : u8 { NoAction = 0, Cleanup = 1, Catch = 2, Terminate = 3 };
  Kind kind;
  usize pad;  // the landing pad of Cleanup and Catch

  static constexpr PadAction no_action() { return {NoAction, 0}; }
  static constexpr PadAction cleanup(usize pad) { return {Cleanup, pad}; }
  static constexpr PadAction catch_(usize pad) { return {Catch, pad}; }
  static constexpr PadAction terminate() { return {Terminate, 0}; }
  friend constexpr bool operator==(PadAction, PadAction) = default;
};

// An error is a malformed table; the caller turns it into an unwinder failure.
TARN_EXPORT Result<PadAction, Unit> find_eh_action(const u8* lsda, const FrameContext& context);

TARN_EXPORT Result<usize, Unit> read_encoded_pointer(DwarfReader& reader, const FrameContext& context,
                                         u8 encoding);

}  // namespace tarn::panic_unwind::dwarf::eh
