# __gmpn_mul_1 -- multiply a limb vector by a limb and store the product.
# Arguments: res_ptr, s1_ptr, size, s2_limb.  Returns the high limb.

	.text
	.align	4
	.globl	__gmpn_mul_1
__gmpn_mul_1:
	pushl	%edi
	pushl	%esi
	pushl	%ebx
	pushl	%ebp
	movl	20(%esp),%edi		# res_ptr
	movl	24(%esp),%esi		# s1_ptr
	movl	28(%esp),%ecx		# size
	movl	32(%esp),%ebp		# s2_limb
	xorl	%ebx,%ebx		# carry limb
	testl	%ecx,%ecx
	jz	Lend

Loop:	movl	(%esi),%eax
	mull	%ebp			# edx:eax = s1 limb * s2_limb
	addl	%ebx,%eax
	adcl	$0,%edx
	movl	%eax,(%edi)
	movl	%edx,%ebx
	addl	$4,%esi
	addl	$4,%edi
	decl	%ecx
	jnz	Loop

Lend:	movl	%ebx,%eax
	popl	%ebp
	popl	%ebx
	popl	%esi
	popl	%edi
	ret
