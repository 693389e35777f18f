# __gmpn_rshift -- shift a limb vector right by 1 to 31 bits.
# Arguments: res_ptr, s_ptr, size, cnt.  Returns the bits shifted out,
# in the high end of the result.  Works from the least significant limb up,
# so res_ptr may be below s_ptr.

	.text
	.align	4
	.globl	__gmpn_rshift
__gmpn_rshift:
	pushl	%edi
	pushl	%esi
	pushl	%ebx
	pushl	%ebp
	movl	20(%esp),%edi		# res_ptr
	movl	24(%esp),%esi		# s_ptr
	movl	28(%esp),%edx		# size
	movl	32(%esp),%ecx		# cnt
	leal	(%esi,%edx,4),%esi	# point past the ends, count up to 0
	leal	(%edi,%edx,4),%edi
	negl	%edx
	movl	(%esi,%edx,4),%ebx	# least significant limb
	xorl	%eax,%eax
	shrdl	%cl,%ebx,%eax		# the bits shifted out
	incl	%edx
	jz	Lend

Loop:	movl	(%esi,%edx,4),%ebp
	shrdl	%cl,%ebp,%ebx
	movl	%ebx,-4(%edi,%edx,4)
	movl	%ebp,%ebx
	incl	%edx
	jnz	Loop

Lend:	shrl	%cl,%ebx		# the most significant limb
	movl	%ebx,-4(%edi)
	popl	%ebp
	popl	%ebx
	popl	%esi
	popl	%edi
	ret
