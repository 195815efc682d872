#!/usr/bin/env bash
# Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.
# Every seed is made here from readable text, so none of them is an
# unexplained blob; run it again after changing a seed. Each target's input
# layout is described at the top of its <target>_fuzz.cc.
set -euo pipefail
cd "$(dirname "$0")"
export LC_ALL=C

# byte N: the byte of value N (0-255).
byte() { printf "\\$(printf '%03o' "$1")"; }

# zeros N: N zero bytes.
zeros() { head -c "$1" /dev/zero; }

# Area records are written by arearec (fuzz/arearec.cc), which uses the
# program's own record encoder; it is built here into a scratch directory.
tool=$(mktemp -d "${TMPDIR:-/tmp}/mkseeds.XXXXXX")
trap 'rm -rf "$tool"' EXIT
"${CXX:-c++}" -std=c++20 -O1 -I../include arearec.cc -o "$tool/arearec"

# arearec TAG GROUP [AREALENGTH]: one 177-byte MESSAGES.EZY record of Ezycom
# 1.02: name "Area TAG", the tag (cut to 30 bytes) in areatag, GROUP at
# offset 158. arearec110: the same as a 272-byte record of Ezycom 1.10 and
# later, the tag cut to 75 bytes, GROUP at offset 218.
arearec() { "$tool/arearec" 177 "$@"; }
arearec110() { "$tool/arearec" 272 "$@"; }

# today DAY MONTH YEAR: the three date bytes of the logread and run inputs.
today() { byte $(($1 - 1)); byte $(($2 - 1)); byte $(($3 - 1980)); }

# Text with LF line ends turned into CR LF.
dos() { sed 's/$/\r/'; }

rm -rf corpus
mkdir -p corpus/dostext corpus/logread corpus/netlist corpus/msgareas corpus/run

# --- dostext: block byte, chunk byte, operation count, operations, text.
# Operations (tests/support/readermodel.h): 0 word, 1+8k word keeping k bytes,
# 2 skipword, 3 number, 4+8(n-1) chars(n), 5+16k skipblank, 13+16k line, 6+8s findword with
# key set s, 7+8p every key of set p%8 to the end with the (p/8)%5 words
# behind each read. Block bytes from 128 on give blocks of 80 to 461 bytes.
ops() { byte $#; for op in "$@"; do byte "$op"; done; }
{ byte 2; byte 4; ops 6 3 4 20 4 3 14 127 14 31 2 25 5 4 0
  printf -- '---------- 15 Jan 1993\nTossed 12 msgs to FIDO.SYSOP\nScanned 3 a b X\n' | dos
  printf -- 'Tossed Packet 1 a b\n' | dos
} > corpus/dostext/header
{ byte 0; byte 0; ops 4 4 4 92 5 0 1 9 17 2 3 46
  printf 'W Worldnet\r\r\nF\t\vFidonet\f \x80\xff\x00x\r\n\x1aQ never read'
} > corpus/dostext/ctrlz
{ byte 6; byte 1; ops 3 3 3 3 3 3 0 3 3
  printf '+12 -7 18446744073709551616 - +x 0042\n99'
} > corpus/dostext/numbers
{ byte 15; byte 63; ops 4 5 0 3 2 6 7; } > corpus/dostext/empty
{ byte 1; byte 2; ops 92 92 0 5 92
  printf 'word'
} > corpus/dostext/lastword
{ byte 9; byte 13; ops 46 46 46 14 14 127 127 14 6
  printf 'a ab abc\r\nabcd a\rb ab\r\r\n Tos\rsed Tossed\rX Scanned  1 2 3 4 Scanned'
} > corpus/dostext/keys
{ byte 3; byte 5; ops 13 13 0 13 5 13 29 13 13 13
  printf 'first line\r\n\r\n  blank led \rline\nno end\x1a\nnever read'
} > corpus/dostext/lines
{ byte 200; byte 2; ops 13 13 13 13
  printf 'a line\r\n\r\nCRs behind the last line feed\n\r\r'
} > corpus/dostext/linecr

# --- logread: today, block byte, chunk byte, log.
{ today 18 1 1993; byte 3; byte 7
  printf -- 'Tossed 1 a b OLD\n---------- 15 Jan 1993\nTossed 12 msgs to FIDO.SYSOP\n' | dos
  printf -- 'Scanned 3 msgs from FIDO.SYSOP\nTossed Packet 5 a b X\nTossed 2 msgs to WN.CHAT\n' | dos
} > corpus/logread/week
{ today 3 1 1993; byte 0; byte 0
  printf -- '---------- 27 Dec 1992\nTossed 1 a b X\n---------- 28 Dec 1992\nTossed 2 a b Y\n' | dos
  printf -- 'Scanned +4 a b Y\nTossed -3 a b Z\nTossed many a b Z\n' | dos
} > corpus/logread/newyear
{ today 2 3 2000; byte 15; byte 1
  printf -- '---------- 24 Feb 2000\nTossed 1 a b X\n---------- 25 Feb 2000\n' | dos
  printf -- 'Tossed 18446744073709551615 a b W\nScanned 40000 a b W\nTossed 5 a b' | dos
} > corpus/logread/leapyear
{ today 15 6 2024; byte 4; byte 9
  printf -- '---------- 15  Jun 2024\n---------- 12 Foo 2024\nTossed 1 a b X\x1aScanned 9 a b Y\n'
} > corpus/logread/oddheaders
# A busy hub's lines, of the form the word form reads by their places, in
# blocks that hold a few of them.
{ today 18 1 1993; byte 200; byte 64
  printf -- '---------- 15 Jan 1993  Ezymail 1.02\n  00:00:02 Processing packet 89025CC1.PKT from 4:490/777\n' | dos
  printf -- '  00:00:05 Scanned 1 message from FIDO2.POLICY\n  00:00:08 Duplicate message in FIDO2.RUGBY skipped\n' | dos
  printf -- '  00:00:12 Tossed 4 messages into RIME3_BUYSELL\n  00:00:14 Tossed 17 messages into ADS2_WINDOWS\n' | dos
  printf -- '  00:00:17 Tossed Packet 89025CC1.PKT\n  00:00:20 Tossed 3 messages into WN3_PHYSICS\n' | dos
} > corpus/logread/hub

# --- netlist: block byte, chunk byte, ORVANTIS.CFG.
{ byte 3; byte 5; printf 'W Worldnet\nF Fidonet\nz zonenet\n' | dos; } > corpus/netlist/good
{ byte 0; byte 0; printf 'W Worldnet\n1 Bad\nX Fine\n' | dos; } > corpus/netlist/badletter
{ byte 7; byte 2; printf 'WWorldnet\r\nF\r\n\r\nFidonet'; } > corpus/netlist/nospace
{ byte 1; byte 1; printf 'w worldnet\x1aQ never read\n'; } > corpus/netlist/ctrlz

# --- msgareas: chunk byte, length byte and bytes of the start of
# CONFIG.EZY, tag count, length byte and bytes of each tag, then the records.
config() { byte ${#1}; printf '%s' "$1"; }
tags() { byte $#; for t in "$@"; do byte $((${#t} - 1)); printf '%s' "$t"; done; }
{ byte 255; config ''; tags FIDO.SYSOP WN.CHAT
  arearec FIDO.SYSOP W; arearec OTHER F; arearec WN.CHAT W; arearec FIDO.SYSOP F
} > corpus/msgareas/groups
long=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789
{ byte 40; config "$(byte 4)1.02"; tags "${long:0:30}" "${long:0:32}" SHORT
  arearec "$long" Z 36; arearec SHORT S 3; arearec SHORTER T 5; arearec X Q
  head -c 100 < <(arearec SHORT R)
} > corpus/msgareas/longtags
{ byte 0; config "$(byte 200)1.10xxxx"; tags A
  arearec A B; arearec A C; arearec A D
} > corpus/msgareas/stopearly
{ byte 88; config "$(byte 3)1.1"; tags; arearec NONE N; } > corpus/msgareas/notags
long75=$long$long${long:0:3}
{ byte 255; config "$(byte 6)1.48g0"; tags "${long75}" "${long75}X" "${long:0:31}" NET
  arearec110 "${long75}X" W; arearec110 "${long:0:31}" F; arearec110 NET Q 3
  arearec110 NETMAIL M 3; head -c 271 < <(arearec110 "${long75}" R)
} > corpus/msgareas/tags110
{ byte 7; config "$(byte 4)2.00"; tags FIDO WN.CHAT
  arearec110 WN.CHAT W; arearec FIDO F; arearec110 FIDO G
} > corpus/msgareas/mixed110

# --- run: today, then log, ORVANTIS.CFG, MESSAGES.EZY, CONFIG.EZY and
# ORVPOST.CFG parted by "====" lines (the target points every Inbound at
# a place of the board: INBOUND, or MISSING, NOTADIR, READONLY, FULL or
# TAKEN where it names one).
sep() { printf '\n====\n'; }
{ today 18 1 1993
  printf -- '---------- 15 Jan 1993\nTossed 12 msgs to FIDO.SYSOP\nScanned 3 msgs from WN.CHAT\n' | dos
  sep; printf 'W Worldnet\nF Fidonet\n' | dos
  sep; arearec FIDO.SYSOP F; arearec WN.CHAT W; arearec UNUSED W
} > corpus/run/ok
{ today 18 1 1993
  printf -- '---------- 15 Jan 1993\nTossed 1 a b X\n' | dos
  sep; printf 'W Worldnet\n# comment\n' | dos
  sep; arearec X W
} > corpus/run/badcfg
{ today 7 3 1993
  printf -- '---------- 1 Mar 1993\nTossed 1 a b X\n' | dos
  sep; printf 'W Worldnet\n' | dos
} > corpus/run/nomessages
{ today 1 1 2000; printf -- '---------- 1 Jan 2000\n' | dos; } > corpus/run/logonly
{ today 2 3 2024
  printf -- '---------- 29 Feb 2024\nTossed 7 msgs to %s\nScanned 2 msgs from WN.CHAT\n' "$long" | dos
  sep; printf 'W Worldnet\nF Fidonet\n' | dos
  sep; arearec110 "$long" F; arearec110 WN.CHAT W
  sep; byte 4; printf '2.00'; zeros 4
} > corpus/run/ezy200
{ today 2 3 2024
  printf -- '---------- 29 Feb 2024\nTossed 7 msgs to WN.CHAT\n' | dos
  sep; printf 'W Worldnet\n' | dos
  sep; arearec WN.CHAT W
  sep; byte 4; printf '1.02'
} > corpus/run/ezy102
{ today 21 12 2026
  printf -- '---------- 19 Dec 2026\nTossed 12 msgs to FIDO.SYSOP\nScanned 3 msgs from WN.CHAT\n' | dos
  sep; printf 'W Worldnet\nF Fidonet\n' | dos
  sep; arearec FIDO.SYSOP F; arearec WN.CHAT W
  sep
  sep; printf '; posting\nInbound /bbs/in\nAddress 2:250/1\nArea W WN.STATS\narea F fn.stats 1:2/3.0\n' | dos
  printf 'From Statistics Robot\nTo All\nSubject Week \xe2\x80\x93 stats\nOrigin Caf\xc3\xa9 BBS\nPassword PW\n' | dos
} > corpus/run/post
{ today 21 12 2026
  printf -- '---------- 19 Dec 2026\nTossed 1 a b X\n' | dos
  sep; printf 'W Worldnet\n' | dos
  sep; arearec X W
  sep
  sep; printf 'Inbound in\nAddress 2:250/1.5\nArea W X\nArea W Y\nSubject %s\n' "$long$long" | dos
} > corpus/run/postbad
{ today 21 12 2026
  printf -- '---------- 19 Dec 2026\n'
  for i in $(seq 1 300); do printf 'Tossed %d msgs to TAG.%04d.%s\r\n' "$i" "$i" "${long:0:21}"; done
  sep; printf 'W Worldnet\n' | dos
  sep; for i in $(seq 1 300); do arearec "TAG.$(printf %04d "$i").${long:0:21}" W; done
  sep
  sep; printf ' inbound\tx\r\nADDRESS 1:1/1\r\nArea W T\r\n\x1aArea Z never read'
} > corpus/run/postsplit
# A network name of 11 900 bytes leaves no room for rows beside the head:
# three rows go in three parts, within the target's length limit. The
# settings start with the byte-order mark Notepad writes.
{ today 21 12 2026
  printf -- '---------- 19 Dec 2026\nTossed 5 msgs to A.ONE\nTossed 6 msgs to A.TWO\n' | dos
  printf -- 'Scanned 7 msgs from A.THREE\n' | dos
  sep; printf 'W %s\r\n' "$(head -c 11900 /dev/zero | tr '\0' N)"
  sep; arearec A.ONE W; arearec A.TWO W; arearec A.THREE W
  sep
  sep; printf '\xef\xbb\xbfInbound x\nAddress 2:250/1\nArea W WN.STATS\n' | dos
} > corpus/run/postlongname
# Two byte-order marks: the settings' first word is no keyword with the
# second mark in front, and the Inbound line stays as it is, a directory
# outside INBOUND that the program must never get to write to.
{ today 21 12 2026
  printf -- '---------- 19 Dec 2026\n' | dos
  sep; printf 'W W\n' | dos
  sep; sep; sep; printf '\xef\xbb\xbf\xef\xbb\xbfInbound .\nAddress 1:1/1\nArea W X\n' | dos
} > corpus/run/posttwomarks
# The places where a packet cannot be written: no directory, a file, no
# permission; a packet over FULL's 8 KiB (a network name of 9 000 bytes);
# three packets, the third without an inode in FULL; every name TAKEN in an
# even year, and in an odd year the packet written and no name to give it.
for p in MISSING NOTADIR READONLY; do
  { today 21 12 2026
    printf -- '---------- 19 Dec 2026\nTossed 5 msgs to A.ONE\n' | dos
    sep; printf 'W Worldnet\n' | dos
    sep; arearec A.ONE W
    sep; sep; printf 'Inbound %s\nAddress 2:250/1\nArea W WN.STATS\n' "$p" | dos
  } > "corpus/run/post$(tr A-Z a-z <<<"$p")"
done
{ today 21 12 2026
  printf -- '---------- 19 Dec 2026\nTossed 5 msgs to A.ONE\n' | dos
  sep; printf 'W %s\r\n' "$(head -c 9000 /dev/zero | tr '\0' N)"
  sep; arearec A.ONE W
  sep; sep; printf 'Inbound FULL\nAddress 2:250/1\nArea W WN.STATS\n' | dos
} > corpus/run/postfull
{ today 21 12 2026
  printf -- '---------- 19 Dec 2026\nTossed 5 msgs to A.ONE\n' | dos
  sep; printf 'W Worldnet\nF Fidonet\nR Rbbsnet\n' | dos
  sep; arearec A.ONE W
  sep; sep; printf 'Inbound FULL\nArea W WN.STATS 2:250/1\nArea F FN.STATS 1:2/3\nArea R R.STATS 8:8/8\n' | dos
} > corpus/run/postfullthird
for y in 2026 2027; do
  { today 21 12 $y
    printf -- '---------- 19 Dec %s\nTossed 5 msgs to A.ONE\n' $y | dos
    sep; printf 'W Worldnet\n' | dos
    sep; arearec A.ONE W
    sep; sep; printf 'Inbound TAKEN\nAddress 2:250/1\nArea W WN.STATS\n' | dos
  } > corpus/run/posttaken$y
done
