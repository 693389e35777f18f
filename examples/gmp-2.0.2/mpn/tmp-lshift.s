# __gmpn_lshift -- shift a limb vector left by 1 to 31 bits.
# Arguments: res_ptr, s_ptr, size, cnt.  Returns the bits shifted out,
# in the low end of the result.  Works from the most significant limb down,
# so res_ptr may be above s_ptr.

	.text
	.align	4
	.globl	__gmpn_lshift
__gmpn_lshift:
	pushl	%edi
	pushl	%esi
	pushl	%ebx
	pushl	%ebp
	movl	20(%esp),%edi		# res_ptr
	movl	24(%esp),%esi		# s_ptr
	movl	28(%esp),%edx		# size
	movl	32(%esp),%ecx		# cnt
	movl	-4(%esi,%edx,4),%ebx	# most significant limb
	xorl	%eax,%eax
	shldl	%cl,%ebx,%eax		# the bits shifted out
	decl	%edx
	jz	Lend

Loop:	movl	-4(%esi,%edx,4),%ebp
	shldl	%cl,%ebp,%ebx
	movl	%ebx,(%edi,%edx,4)
	movl	%ebp,%ebx
	decl	%edx
	jnz	Loop

Lend:	shll	%cl,%ebx		# the least significant limb
	movl	%ebx,(%edi)
	popl	%ebp
	popl	%ebx
	popl	%esi
	popl	%edi
	ret
