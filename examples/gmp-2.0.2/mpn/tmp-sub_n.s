# __gmpn_sub_n -- subtract two limb vectors of the same length > 0 and store the
# result in a third; return the carry out.
# Arguments: res_ptr, s1_ptr, s2_ptr, size.

	.text
	.align	4
	.globl	__gmpn_sub_n
__gmpn_sub_n:
	pushl	%edi
	pushl	%esi
	movl	12(%esp),%edi		# res_ptr
	movl	16(%esp),%esi		# s1_ptr
	movl	20(%esp),%edx		# s2_ptr
	movl	24(%esp),%ecx		# size
	xorl	%eax,%eax		# also clears the carry flag
	testl	%ecx,%ecx
	jz	Ldone

Loop:	movl	(%esi),%eax
	sbbl	(%edx),%eax
	movl	%eax,(%edi)
	leal	4(%esi),%esi		# leal and decl keep the carry flag
	leal	4(%edx),%edx
	leal	4(%edi),%edi
	decl	%ecx
	jnz	Loop

Ldone:	sbbl	%eax,%eax		# carry flag into eax
	negl	%eax
	popl	%esi
	popl	%edi
	ret
