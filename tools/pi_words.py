#!/usr/bin/env python3
# Prints the first N 32-bit words of the hexadecimal fraction of pi, one per
# line (Machin's formula on big integers); the cipher's initial tables are these.
import sys

def arctan_inv(x, one):
    total = term = one // x
    x2, n, sign = x * x, 1, -1
    while term:
        term //= x2
        total += sign * (term // (2 * n + 1))
        sign, n = -sign, n + 1
    return total

def pi_words(count):
    bits = count * 32 + 64
    one = 1 << bits
    frac = 4 * (4 * arctan_inv(5, one) - arctan_inv(239, one)) - (3 << bits)
    for _ in range(count):
        frac <<= 32
        word = frac >> bits
        frac -= word << bits
        yield word

if __name__ == "__main__":
    for w in pi_words(int(sys.argv[1]) if len(sys.argv) > 1 else 1042):
        print("%08X" % w)
