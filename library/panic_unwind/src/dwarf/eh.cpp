/*
 * Decides from a frame's call-site table whether unwinding passes through, runs a cleanup pad or
 * has reached a catch pad. `find_eh_action` reads the table header, then one record after another,
 * and decodes addresses through `read_encoded_pointer`. Both advance the same `DwarfReader`, so
 * fields have to be read in exactly the order they are stored. An encoding that can't be decoded
 * ends the search with an error.
 */
#include "tarn/panic_unwind/dwarf/eh.hpp"

namespace tarn::panic_unwind::dwarf::eh {

Result<PadAction, Unit> find_eh_action(const u8* lsda, const FrameContext& context) {
  if (lsda == nullptr) return Ok(PadAction::no_action());

  DwarfReader reader = DwarfReader::new_(lsda);
  usize func_start = context.func_start;

  u8 start_encoding = reader.read<u8>();
  usize lpad_base = func_start;
  if (start_encoding != DW_EH_PE_omit) lpad_base = TARN_TRY(read_encoded_pointer(reader, context, start_encoding));

  // The type table serves typed catch clauses, which this language does not have.
  if (reader.read<u8>() != DW_EH_PE_omit) (void)reader.read_uleb128();

  u8 call_site_encoding = reader.read<u8>();
  u64 call_site_table_length = reader.read_uleb128();
  const u8* action_table = reader.ptr + call_site_table_length;
  usize ip = context.ip;

  while (reader.ptr < action_table) {
    usize cs_start = TARN_TRY(read_encoded_pointer(reader, context, call_site_encoding));
    usize cs_len = TARN_TRY(read_encoded_pointer(reader, context, call_site_encoding));
    usize cs_lpad = TARN_TRY(read_encoded_pointer(reader, context, call_site_encoding));
    // Read even when the record does not match, because the next record begins right after it.
    u64 cs_action = reader.read_uleb128();
    // Records are sorted by start address.
    if (ip < func_start + cs_start) break;
    // The range excludes its end: with a function at 0x1000, start 0x10 and length 8, it covers
    // 0x1010 to 0x1017.
    if (ip < func_start + cs_start + cs_len) {
      // Tested before the base is added, since zero marks a call without a landing pad.
      if (cs_lpad == 0) return Ok(PadAction::no_action());
      usize lpad = lpad_base + cs_lpad;
      return Ok(cs_action == 0 ? PadAction::cleanup(lpad) : PadAction::catch_(lpad));
    }
  }
  // An address no record covers has nothing to do here: keep unwinding.
  return Ok(PadAction::no_action());
}

Result<usize, Unit> read_encoded_pointer(DwarfReader& reader, const FrameContext& context,
                                         u8 encoding) {
  if (encoding == DW_EH_PE_omit) return Err(Unit{});

  // Handled ahead of the switches, whose base selection would reject 0x50.
  if (encoding == DW_EH_PE_aligned) {
    usize addr = reinterpret_cast<usize>(reader.ptr);
    usize aligned = (addr + 7) & ~usize(7);
    reader.ptr += aligned - addr;
    return Ok(static_cast<usize>(reader.read<u64>()));
  }

  // Saved before the read moves the reader, as pc-relative values count from their own first byte.
  usize value_addr = reinterpret_cast<usize>(reader.ptr);
  usize result;
  switch (encoding & 0x0F) {
    case DW_EH_PE_absptr: result = reader.read<u64>(); break;
    case DW_EH_PE_uleb128: result = reader.read_uleb128(); break;
    case DW_EH_PE_udata2: result = reader.read<u16>(); break;
    case DW_EH_PE_udata4: result = reader.read<u32>(); break;
    case DW_EH_PE_udata8: result = reader.read<u64>(); break;
    case DW_EH_PE_sleb128: result = static_cast<usize>(reader.read_sleb128()); break;
    // Sign extension lets a negative offset wrap correctly: 0xFFFC becomes -4, so adding a base
    // steps back four bytes.
    case DW_EH_PE_sdata2: result = static_cast<usize>(static_cast<i64>(reader.read<i16>())); break;
    case DW_EH_PE_sdata4: result = static_cast<usize>(static_cast<i64>(reader.read<i32>())); break;
    case DW_EH_PE_sdata8: result = static_cast<usize>(reader.read<i64>()); break;
    default: return Err(Unit{});
  }

  switch (encoding & 0x70) {
    case DW_EH_PE_absptr: break;
    case DW_EH_PE_pcrel: result += value_addr; break;
    case DW_EH_PE_textrel: result += context.get_text_start(); break;
    case DW_EH_PE_datarel: result += context.get_data_start(); break;
    case DW_EH_PE_funcrel:
      if (context.func_start == 0) return Err(Unit{});
      result += context.func_start;
      break;
    default: return Err(Unit{});
  }

  // The sum is then the address of a slot holding the real pointer, so the base must be added
  // first.
  if (encoding & DW_EH_PE_indirect) {
    u64 word;
    __builtin_memcpy(&word, reinterpret_cast<const void*>(result), sizeof word);
    result = word;
  }
  return Ok(result);
}

}  // namespace tarn::panic_unwind::dwarf::eh
