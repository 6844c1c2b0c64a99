#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Writes the seed corpora of the fuzz targets from seeds/patterns.txt (one pattern a line): each
# pattern under a few syntax options, and for the search target over a few texts. Run it again
# after editing the pattern list; the output is deterministic.
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OPTIONS = [0x0, 0x210300, 0x210001, 0x1001, 0x2, 0x100000, 0x800, 0x1000, 0x400000]
FLAGS = [0x0, 0x20000, 0x2000, 0x40, 0x400, 0x800, 0x1000, 0x100000]
FORMATS = [b"$&", b"[$1|$2]", b"\\u$1\\L$2\\E!", b"?1yes:no", b"(?2<$2>:none)", b"&-\\1-\\0",
           b"$`|$'", b"\\x{41}\\x41\\0101\\n\\t\\e", b"$$ $ $99", b"${1}x", b"\\", b"(a(b)c)"]
CFLAGS = [0x0, 0x1, 0x800, 0x2, 0x4, 0x8, 0x10, 0x21, 0x101, 0x201, 0x803]
FORMAT_FLAGS = [0x0, 0x1000000, 0x2000000, 0x3000000, 0x20000000, 0x4000000, 0x8000000]
# Texts of several lines for the tool's line search: empty lines, no final newline, CR and FF.
LINE_TEXTS = [b"ab\nxabcx\n\nabc", b"a\nb\r\nc\fd\n", b"word one\n two words\n\n\nend\n", b"aaaab\naaaac"]
TEXTS = [b"xabcx", b"aaaab", b"a\nb\r\nc", b"", b"ab ab\x00ba", b"\xe9t\xe9 word_1 2", b"aaaaaaaaaaaaaaaaaaaac"]
# Texts of many lines for the line-crossing target: every separator, a CR-LF pair, empty lines.
# Word lists for the word-trie target: shared prefixes, a word inside another, case, punctuation, UTF-8.
WORD_LISTS = [b"ab\nabc\nabcd\nb", b"he\nshe\nhers\nhis", b"Apple\napple\nAPP", b"x-y\n'\n<\na b",
              b"\xc3\xa9t\xc3\xa9\n\xc3\xa9t\xc3\xa8\n\xc3\xa9"]
WORD_TEXTS = [b"abcde abc ab a\nbabc\n", b"ushers his hers\nshe\n", b"APPLE apple Apples app\n",
              b"x-y 'q' <a b>\n", b"\xc3\xa9t\xc3\xa9s \xc3\xa9t\xc3\xa8\n"]
CROSSING_TEXTS = [b"foo bar\nbarfoo\n\nfoo", b"\nab ab\fabc\r\nxa\n", b"a\nb\rc\fd\n\nxx\n", b"ring\n\xe9t\xe9\n"]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "corpus")
    with open(os.path.join(HERE, "seeds", "patterns.txt"), "rb") as f:
        patterns = [line.rstrip(b"\n") for line in f if line.strip()]
    targets = {"compile": [], "search": [], "format": [], "posix": [], "regex_class": [], "grep_lines": []}
    for i, p in enumerate(patterns):
        opt = OPTIONS[i % len(OPTIONS)]
        targets["compile"].append(struct.pack("<I", opt) + p)
        text = TEXTS[i % len(TEXTS)]
        flags = FLAGS[(i // len(OPTIONS)) % len(FLAGS)]
        targets["search"].append(struct.pack("<IIH", opt if i % 2 else 0, flags, len(p)) + p + text)
        fmt = FORMATS[i % len(FORMATS)]
        fflags = FORMAT_FLAGS[i % len(FORMAT_FLAGS)] | (flags & 0x1000)
        targets["format"].append(struct.pack("<IIHHB", 0 if i % 3 else opt, fflags, len(p), len(fmt), 1 + i % 7) +
                                 p + fmt + text)
        cf = CFLAGS[i % len(CFLAGS)]
        ef = (i // 3) % 8
        targets["posix"].append(struct.pack("<HBHhhBBh", cf, ef, len(p), i % 3, len(text) - i % 2, 1 + i % 5,
                                            i % 64, i % 23 - 1) + p + text)
        targets["regex_class"].append(struct.pack("<BIHHB", i % 2, flags | (0x4000000 if i % 5 == 0 else 0), len(p),
                                                  len(fmt), i % 6) + p + fmt + text)
        targets["grep_lines"].append(struct.pack("<BH", i % 8, len(p)) + p + LINE_TEXTS[i % len(LINE_TEXTS)])
    # The group finder reads the search target's input.
    targets["span_groups"] = targets["search"]
    for name, cases in targets.items():
        d = os.path.join(out, name)
        os.makedirs(d, exist_ok=True)
        for i, data in enumerate(cases):
            with open(os.path.join(d, "seed%03d" % i), "wb") as f:
                f.write(data)
    # The line-crossing target: options, the match_not_dot_newline selector, a pattern, a text.
    d = os.path.join(out, "line_crossing")
    os.makedirs(d, exist_ok=True)
    for i, p in enumerate(patterns):
        data = struct.pack("<IBH", OPTIONS[i % len(OPTIONS)] if i % 2 else 0, i % 3 == 0, len(p)) + p + \
            CROSSING_TEXTS[i % len(CROSSING_TEXTS)]
        with open(os.path.join(d, "seed%03d" % i), "wb") as f:
            f.write(data)
    # The word-trie target: mode (syntax, icase, -x, -w), a list of words one a line, a text.
    d = os.path.join(out, "word_trie")
    os.makedirs(d, exist_ok=True)
    for i, words in enumerate(WORD_LISTS):
        text = WORD_TEXTS[i % len(WORD_TEXTS)]
        for mode in (0, 1, 2, 4, 8, 16 + 4):
            data = struct.pack("<BH", mode, len(words)) + words + text
            with open(os.path.join(d, "seed%03d" % (i * 6 + [0, 1, 2, 4, 8, 20].index(mode))), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
