// A frame whose personality routine only watches: it never catches and has
// no exception table, so unwinding passes through it, but its routine runs
// while the raising frames are still on the stack.
//
//   void tarn_test_watch_frame(void (*f)(void*), void* data)

        .text
        .globl  tarn_test_watch_frame
        .type   tarn_test_watch_frame, @function
        .p2align 4
tarn_test_watch_frame:
        .cfi_startproc
        .cfi_personality 0x9b, DW.ref.tarn_test_watch_personality
        subq    $8, %rsp
        .cfi_def_cfa_offset 16
        movq    %rdi, %rax
        movq    %rsi, %rdi
        call    *%rax
        addq    $8, %rsp
        .cfi_def_cfa_offset 8
        ret
        .cfi_endproc
        .size   tarn_test_watch_frame, .-tarn_test_watch_frame

        .hidden DW.ref.tarn_test_watch_personality
        .weak   DW.ref.tarn_test_watch_personality
        .section .data.rel.local.DW.ref.tarn_test_watch_personality,"awG",@progbits,DW.ref.tarn_test_watch_personality,comdat
        .p2align 3
        .type   DW.ref.tarn_test_watch_personality, @object
        .size   DW.ref.tarn_test_watch_personality, 8
DW.ref.tarn_test_watch_personality:
        .quad   tarn_test_watch_personality

        .section .note.GNU-stack,"",@progbits
