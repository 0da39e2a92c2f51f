// Frames with hand-written exception tables under this language's
// personality routine, for the unwinding tests. Each is
//   void name(void (*f)(void*), void* data, int* counter)
// and calls f(data); its landing pad, if the table leads there, adds one to
// *counter and resumes unwinding.

        .macro FRAME name, lsda
        .text
        .globl  \name
        .type   \name, @function
        .p2align 4
\name:
        .cfi_startproc
        .cfi_personality 0x9b, DW.ref.tarn_eh_personality
        .cfi_lsda 0x1b, \lsda
        pushq   %rbx
        .cfi_def_cfa_offset 16
        .cfi_offset %rbx, -16
        movq    %rdx, %rbx
        movq    %rdi, %rax
        movq    %rsi, %rdi
.L\name\()_before:
        nop
        nop
.L\name\()_call:
        call    *%rax
.L\name\()_after:
        nop
        popq    %rbx
        .cfi_def_cfa_offset 8
        ret
        .cfi_def_cfa_offset 16
.L\name\()_pad:
        incl    (%rbx)
        movq    %rax, %rdi
        call    _Unwind_Resume@PLT
        ud2
.L\name\()_end:
        .cfi_endproc
        .size   \name, .-\name
        .endm

        FRAME tarn_test_cleanup_frame, .Lcleanup_lsda
        FRAME tarn_test_no_pad_frame, .Lno_pad_lsda
        FRAME tarn_test_gap_frame, .Lgap_lsda

        .section .gcc_except_table,"a",@progbits
        .p2align 2
// udata4 call sites; the call has a cleanup.
.Lcleanup_lsda:
        .byte   0xff, 0xff, 0x03
        .uleb128 .Lcleanup_end - .Lcleanup_sites
.Lcleanup_sites:
        .long   .Ltarn_test_cleanup_frame_call - tarn_test_cleanup_frame
        .long   .Ltarn_test_cleanup_frame_after - .Ltarn_test_cleanup_frame_call
        .long   .Ltarn_test_cleanup_frame_pad - tarn_test_cleanup_frame
        .uleb128 0
.Lcleanup_end:

// The call is covered, but by a record without a landing pad.
.Lno_pad_lsda:
        .byte   0xff, 0xff, 0x01
        .uleb128 .Lno_pad_end - .Lno_pad_sites
.Lno_pad_sites:
        .uleb128 .Ltarn_test_no_pad_frame_call - tarn_test_no_pad_frame
        .uleb128 .Ltarn_test_no_pad_frame_after - .Ltarn_test_no_pad_frame_call
        .uleb128 0
        .uleb128 1
.Lno_pad_end:

// Records before and after the call, none covering it.
.Lgap_lsda:
        .byte   0xff, 0xff, 0x01
        .uleb128 .Lgap_end - .Lgap_sites
.Lgap_sites:
        .uleb128 .Ltarn_test_gap_frame_before - tarn_test_gap_frame
        .uleb128 .Ltarn_test_gap_frame_call - .Ltarn_test_gap_frame_before
        .uleb128 .Ltarn_test_gap_frame_pad - tarn_test_gap_frame
        .uleb128 1
        .uleb128 .Ltarn_test_gap_frame_after - tarn_test_gap_frame
        .uleb128 .Ltarn_test_gap_frame_end - .Ltarn_test_gap_frame_after
        .uleb128 .Ltarn_test_gap_frame_pad - tarn_test_gap_frame
        .uleb128 1
.Lgap_end:

        .hidden DW.ref.tarn_eh_personality
        .weak   DW.ref.tarn_eh_personality
        .section .data.rel.local.DW.ref.tarn_eh_personality,"awG",@progbits,DW.ref.tarn_eh_personality,comdat
        .p2align 3
        .type   DW.ref.tarn_eh_personality, @object
        .size   DW.ref.tarn_eh_personality, 8
DW.ref.tarn_eh_personality:
        .quad   tarn_eh_personality

        .section .note.GNU-stack,"",@progbits
