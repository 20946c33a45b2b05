#!/usr/bin/env bash
# Compares `tolvane info` with poppler's pdfinfo on every producer-made
# fixture (files named bad_* or hand_* are skipped: they are hand-written
# and checked by the unit tests).
#
#   peer_pdfinfo_agreement.sh TOLVANE FIXTURES_DIR
#
# For each fixture and each password row of FIXTURES_DIR/passwords.tsv
# (a file without rows is opened without a password) it checks:
#   - page count, PDF version;
#   - every page's size (within 0.01 pt) and rotation (modulo 360);
#   - "Encrypted:" against pdfinfo's algorithm, and the key length against
#     qpdf's JSON report when qpdf is installed;
#   - "Owner:" against the owner column of passwords.tsv.
# Then a wrong password and a missing password on a protected file must
# give exit 3.  Every mismatch prints one "MISMATCH" line; the exit status
# is 1 on any mismatch, 77 (skipped) when pdfinfo is not installed.
set -uo pipefail

if [[ $# -ne 2 ]]; then
  echo "usage: peer_pdfinfo_agreement.sh TOLVANE FIXTURES_DIR" >&2
  exit 2
fi
tolvane=$1
fixtures=$2
table=$fixtures/passwords.tsv

if ! command -v pdfinfo >/dev/null 2>&1; then
  echo "SKIP: pdfinfo (poppler-utils) is not installed"
  exit 77
fi
if [[ ! -x $tolvane ]]; then
  echo "FAIL: $tolvane is not an executable" >&2
  exit 1
fi
[[ -f $table ]] || { echo "FAIL: $table is missing" >&2; exit 1; }
have_qpdf=0
command -v qpdf >/dev/null 2>&1 && have_qpdf=1
# A hang in either program must fail the test rather than stall it.
run() { timeout 120 "$@"; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

failures=0
checked=0
mismatch() {
  echo "MISMATCH $*"
  failures=$((failures + 1))
}

# Rows "password<TAB>owner" for FILE from the table ("-" = no password).
rows_for() {
  awk -F'\t' -v n="$1" '$0 !~ /^#/ && $1 == n { print $2 "\t" $3 }' "$table"
}

# tolvane's output -> "pages N", "version V", "enc KIND", "owner X",
# "page K W H R" lines.
normalize_tolvane() {
  awk '
    /^Pages: /       { print "pages", $2; next }
    /^PDF version: / { print "version", $3; next }
    /^Encrypted: /   { sub(/^Encrypted: /, ""); print "enc", $0; next }
    /^Owner: /       { print "owner", $2; next }
    /^Page [0-9]+: / {
      # Page K: W x H pt, rotate R
      k = $2; sub(/:$/, "", k)
      r = $NF
      print "page", k, $3, $5, r
      next
    }
    { print "unparsed", $0 }
  ' "$1"
}

# pdfinfo's output -> the same line forms ("enc" carries the algorithm).
normalize_pdfinfo() {
  awk '
    /^Pages: /       { print "pages", $2; next }
    /^PDF version: / { print "version", $3; next }
    /^Encrypted: +no/ { print "enc no"; next }
    /^Encrypted: +yes/ {
      alg = "unknown"
      if (match($0, /algorithm:[^) ]+/)) alg = substr($0, RSTART + 10, RLENGTH - 10)
      print "enc", alg
      next
    }
    /^Page +[0-9]+ size: / { size[$2] = $4 " " $6; next }
    /^Page +[0-9]+ rot: /  { rot[$2] = $4; next }
    END { for (k in size) print "page", k, size[k], rot[k] }
  ' "$1"
}

# Expected "Encrypted:" value of tolvane from pdfinfo's algorithm name and,
# for RC4, qpdf's key length.
expected_encryption() {  # ALGORITHM FILE PASSWORD
  case $1 in
    no) echo "no" ;;
    AES) echo "AES 128-bit" ;;
    AES-256) echo "AES 256-bit" ;;
    RC4)
      if [[ $have_qpdf == 1 ]]; then
        local bits
        bits=$(qpdf ${3:+--password="$3"} --json --json-key=encrypt "$2" 2>/dev/null \
          | awk -F: '/"bits"/ { gsub(/[ ,]/, "", $2); print $2; exit }')
        [[ -n $bits ]] && { echo "RC4 ${bits}-bit"; return; }
      fi
      echo "RC4 *" ;;  # key length unknown: any RC4 kind agrees
    *) echo "unknown algorithm $1" ;;
  esac
}

compare_one() {  # FILE PASSWORD OWNER-EXPECTED
  local file=$1 password=$2 owner=$3
  local name label
  name=$(basename "$file")
  label=$name${password:+ [password $password]}
  local tv_args=() pi_args=()
  if [[ -n $password ]]; then
    tv_args=(--password "$password")
    if [[ $owner == yes ]]; then pi_args=(-opw "$password"); else pi_args=(-upw "$password"); fi
  fi

  local rc
  run "$tolvane" info "$file" "${tv_args[@]}" >"$tmp/tv.out" 2>"$tmp/tv.err"
  rc=$?
  if [[ $rc -ne 0 ]]; then
    if [[ $rc -eq 3 && -z $password ]] && ! pdfinfo "$file" >/dev/null 2>&1; then
      mismatch "$label: needs a password; add its row to passwords.tsv"
    else
      mismatch "$label: tolvane info exit $rc: $(head -c 300 "$tmp/tv.err")"
    fi
    return
  fi
  if ! run pdfinfo "${pi_args[@]}" -f 1 -l 2147483647 "$file" >"$tmp/pi.out" 2>"$tmp/pi.err"; then
    mismatch "$label: pdfinfo cannot read the fixture: $(head -c 300 "$tmp/pi.err")"
    return
  fi
  normalize_tolvane "$tmp/tv.out" >"$tmp/tv.norm"
  normalize_pdfinfo "$tmp/pi.out" >"$tmp/pi.norm"

  local tv_enc pi_alg expected_enc
  tv_enc=$(awk '$1 == "enc" { sub(/^enc /, ""); print; exit }' "$tmp/tv.norm")
  pi_alg=$(awk '$1 == "enc" { print $2; exit }' "$tmp/pi.norm")
  expected_enc=$(expected_encryption "$pi_alg" "$file" "$password")
  # shellcheck disable=SC2053  # glob match on purpose ("RC4 *")
  if [[ -z $tv_enc ]]; then
    mismatch "$label: tolvane prints no Encrypted: line"
  elif [[ $tv_enc != $expected_enc ]]; then
    mismatch "$label: Encrypted: tolvane '$tv_enc', expected '$expected_enc' (pdfinfo algorithm $pi_alg)"
  fi
  local tv_owner
  tv_owner=$(awk '$1 == "owner" { print $2; exit }' "$tmp/tv.norm")
  if [[ $expected_enc == no ]]; then
    [[ -z $tv_owner ]] || mismatch "$label: Owner: line printed for an unencrypted file"
  elif [[ -z $tv_owner ]]; then
    mismatch "$label: no Owner: line for an encrypted file"
  elif [[ -n $owner && $tv_owner != "$owner" ]]; then
    mismatch "$label: Owner: tolvane '$tv_owner', expected '$owner'"
  fi

  # Page count, version and per-page values.
  local report
  report=$(awk -v label="$label" '
    FNR == NR {
      if ($1 == "pages") pi_pages = $2
      else if ($1 == "version") pi_version = $2
      else if ($1 == "page") { pi_w[$2] = $3; pi_h[$2] = $4; pi_r[$2] = $5 }
      next
    }
    $1 == "unparsed" { print label ": unexpected tolvane line: " substr($0, 10); next }
    $1 == "pages" { tv_pages = $2; next }
    $1 == "version" { tv_version = $2; next }
    $1 == "page" {
      k = $2
      if (k in seen) { print label ": page " k " printed twice"; next }
      seen[k] = 1
      if (!(k in pi_w)) { print label ": page " k " printed but pdfinfo has no such page"; next }
      if (abs($3 - pi_w[k]) > 0.01 || abs($4 - pi_h[k]) > 0.01)
        print label ": page " k " size: tolvane " $3 " x " $4 ", pdfinfo " pi_w[k] " x " pi_h[k]
      if (norm($5) != norm(pi_r[k]))
        print label ": page " k " rotate: tolvane " $5 ", pdfinfo " pi_r[k]
    }
    function abs(x) { return x < 0 ? -x : x }
    function norm(r) { r = int(r) % 360; return r < 0 ? r + 360 : r }
    END {
      if (tv_pages != pi_pages) print label ": Pages: tolvane " tv_pages ", pdfinfo " pi_pages
      if (tv_version != pi_version) print label ": PDF version: tolvane " tv_version ", pdfinfo " pi_version
      missing = 0
      for (k in pi_w) if (!(k in seen)) { missing++; if (missing <= 5) first = first " " k }
      if (missing) print label ": " missing " page line(s) missing in tolvane output, e.g. page" first
    }
  ' "$tmp/pi.norm" "$tmp/tv.norm")
  if [[ -n $report ]]; then
    while IFS= read -r line; do mismatch "$line"; done <<<"$report"
  fi
}

shopt -s nullglob
files=("$fixtures"/*.pdf)
for file in "${files[@]}"; do
  name=$(basename "$file")
  case $name in bad_* | hand_*) continue ;; esac
  before=$failures
  rows=$(rows_for "$name")
  if [[ -z $rows ]]; then
    compare_one "$file" "" ""
  else
    while IFS=$'\t' read -r password owner; do
      [[ $password == - ]] && password=
      compare_one "$file" "$password" "$owner"
    done <<<"$rows"
  fi
  checked=$((checked + 1))
  [[ $failures -eq $before ]] && echo "ok $name"
done
if [[ $checked -eq 0 ]]; then
  echo "FAIL: no producer fixtures found in $fixtures" >&2
  exit 1
fi

# Password failures, on the first fixture that has a non-empty user
# password: a wrong password and no password at all both give exit 3.
protected=$(awk -F'\t' '$0 !~ /^#/ && $3 == "no" && $2 != "-" { print $1; exit }' "$table")
if [[ -z $protected || ! -f $fixtures/$protected ]]; then
  mismatch "no protected fixture listed in passwords.tsv for the password checks"
else
  run "$tolvane" info "$fixtures/$protected" --password not-the-password >"$tmp/out" 2>"$tmp/err"
  rc=$?
  [[ $rc -eq 3 ]] || mismatch "$protected with a wrong password: exit $rc, expected 3"
  [[ $(cat "$tmp/err") == "tolvane: wrong password" ]] \
    || mismatch "$protected with a wrong password: stderr '$(head -c 200 "$tmp/err")', expected 'tolvane: wrong password'"
  [[ -s $tmp/out ]] && mismatch "$protected with a wrong password: output on stdout: $(head -c 200 "$tmp/out")"
  run "$tolvane" info "$fixtures/$protected" >"$tmp/out" 2>"$tmp/err"
  rc=$?
  [[ $rc -eq 3 ]] || mismatch "$protected without a password: exit $rc, expected 3"
fi

echo "peer_pdfinfo_agreement: $checked fixtures compared, $failures mismatches"
[[ $failures -eq 0 ]]
