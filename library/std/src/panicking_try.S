// The panic catcher, written as the compiler would emit a frame with a catch:
// its unwind info names this language's personality routine, and its
// exception table has one call-site record, covering the call of `f`, with a
// catch action.
//
//   i32 __tarn_try(void (*f)(void*), void* data, void (*catch_fn)(void*, void*))
//
// Calls f(data). Returns 0 when f returns; when a panic unwinds out of f,
// calls catch_fn(data, exception) and returns 1.

        .text
        .globl  __tarn_try
        .type   __tarn_try, @function
        .p2align 4
__tarn_try:
        .cfi_startproc
        // indirect | pcrel | sdata4: the personality's address is read from a
        // data word, so the read-only tables need no dynamic relocation.
        .cfi_personality 0x9b, DW.ref.tarn_eh_personality
        // pcrel | sdata4
        .cfi_lsda 0x1b, .Ltry_lsda
        pushq   %rbx
        .cfi_def_cfa_offset 16
        .cfi_offset %rbx, -16
        pushq   %r12
        .cfi_def_cfa_offset 24
        .cfi_offset %r12, -24
        subq    $8, %rsp                // 16-byte alignment at the call
        .cfi_def_cfa_offset 32
        // Callee-saved: the unwinder restores them before the landing pad.
        movq    %rsi, %rbx
        movq    %rdx, %r12
        movq    %rdi, %rax
        movq    %rsi, %rdi
.Ltry_call_begin:
        call    *%rax
.Ltry_call_end:
        xorl    %eax, %eax
.Ltry_return:
        addq    $8, %rsp
        .cfi_remember_state
        .cfi_def_cfa_offset 24
        popq    %r12
        .cfi_def_cfa_offset 16
        popq    %rbx
        .cfi_def_cfa_offset 8
        ret
        .cfi_restore_state
.Ltry_landing_pad:
        // The personality routine put the exception's address in %rax.
        movq    %rbx, %rdi
        movq    %rax, %rsi
        call    *%r12
        movl    $1, %eax
        jmp     .Ltry_return
        .cfi_endproc
        .size   __tarn_try, .-__tarn_try

        .section .gcc_except_table,"a",@progbits
        .p2align 2
.Ltry_lsda:
        .byte   0xff                    // landing pads: relative to the function start
        .byte   0xff                    // no type table
        .byte   0x01                    // call sites: uleb128
        .uleb128 .Ltry_call_sites_end - .Ltry_call_sites
.Ltry_call_sites:
        .uleb128 .Ltry_call_begin - __tarn_try
        .uleb128 .Ltry_call_end - .Ltry_call_begin
        .uleb128 .Ltry_landing_pad - __tarn_try
        .uleb128 1                      // catch
.Ltry_call_sites_end:

        .hidden DW.ref.tarn_eh_personality
        .weak   DW.ref.tarn_eh_personality
        .section .data.rel.local.DW.ref.tarn_eh_personality,"awG",@progbits,DW.ref.tarn_eh_personality,comdat
        .p2align 3
        .type   DW.ref.tarn_eh_personality, @object
        .size   DW.ref.tarn_eh_personality, 8
DW.ref.tarn_eh_personality:
        .quad   tarn_eh_personality

        .section .note.GNU-stack,"",@progbits
