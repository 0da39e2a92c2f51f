// A catching frame as a compiled program would emit it, standing on its own:
// its unwind info names this language's personality routine and its
// exception table has a catch action for the call, but it does not go
// through the library's catcher.
//
//   int tarn_test_catch_frame(void (*f)(void*), void* data, void** exception)
//
// Calls f(data) and returns 0; when a panic unwinds out of f, stores the
// exception's address in *exception and returns 1.

        .text
        .globl  tarn_test_catch_frame
        .type   tarn_test_catch_frame, @function
        .p2align 4
tarn_test_catch_frame:
        .cfi_startproc
        .cfi_personality 0x9b, DW.ref.tarn_eh_personality
        .cfi_lsda 0x1b, .Lcatch_lsda
        pushq   %rbx
        .cfi_def_cfa_offset 16
        .cfi_offset %rbx, -16
        movq    %rdx, %rbx
        movq    %rdi, %rax
        movq    %rsi, %rdi
.Lcatch_call:
        call    *%rax
.Lcatch_after:
        xorl    %eax, %eax
        popq    %rbx
        .cfi_def_cfa_offset 8
        ret
        .cfi_def_cfa_offset 16
.Lcatch_pad:
        movq    %rax, (%rbx)
        movl    $1, %eax
        popq    %rbx
        .cfi_def_cfa_offset 8
        ret
        .cfi_endproc
        .size   tarn_test_catch_frame, .-tarn_test_catch_frame

        .section .gcc_except_table,"a",@progbits
        .p2align 2
// Pads relative to the function start, no type table, udata4 call sites.
.Lcatch_lsda:
        .byte   0xff, 0xff, 0x03
        .uleb128 .Lcatch_sites_end - .Lcatch_sites
.Lcatch_sites:
        .long   .Lcatch_call - tarn_test_catch_frame
        .long   .Lcatch_after - .Lcatch_call
        .long   .Lcatch_pad - tarn_test_catch_frame
        .uleb128 1
.Lcatch_sites_end:

        .hidden DW.ref.tarn_eh_personality
        .weak   DW.ref.tarn_eh_personality
        .section .data.rel.local.DW.ref.tarn_eh_personality,"awG",@progbits,DW.ref.tarn_eh_personality,comdat
        .p2align 3
        .type   DW.ref.tarn_eh_personality, @object
        .size   DW.ref.tarn_eh_personality, 8
DW.ref.tarn_eh_personality:
        .quad   tarn_eh_personality

        .section .note.GNU-stack,"",@progbits
