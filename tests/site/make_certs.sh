#!/usr/bin/env bash
# A test CA and the sample site's certificates, made at test time with the
# openssl command (never installed into any trust store of the machine):
#
#   tests/site/make_certs.sh DIR
#
# DIR/ca.pem        the test CA (the builds are told to trust it)
# DIR/site.key      the key of every site certificate below
# DIR/good.pem      for localhost and tvmimoza.test, by the test CA
# DIR/expired.pem   the same names, by the test CA, valid only in 2020
# DIR/wrongname.pem for other-site.invalid only, by the test CA
# DIR/untrusted.pem for localhost and tvmimoza.test, by a CA nobody trusts
set -euo pipefail
dir=$1
mkdir -p "$dir"
cd "$dir"
quiet() { "$@" >/dev/null 2>&1 || { "$@"; exit 1; }; }

for ca in ca other-ca; do
  quiet openssl req -x509 -newkey rsa:2048 -nodes -keyout "$ca.key" -out "$ca.pem" -days 30 \
    -subj "/CN=mimozabs test $ca" -addext basicConstraints=critical,CA:TRUE \
    -addext keyUsage=critical,keyCertSign,cRLSign
done
quiet openssl genrsa -out site.key 2048

# sign NAME CA SAN [START END]: NAME.pem for the names of SAN, by CA.
sign() {
  local name=$1 ca=$2 san=$3 start=${4:-} end=${5:-}
  quiet openssl req -new -key site.key -out "$name.csr" -subj "/CN=${san%%,*}"
  printf '%s\n' "subjectAltName=$(echo "$san" | sed 's/\([^,]*\)/DNS:\1/g')" \
    'basicConstraints=CA:FALSE' 'keyUsage=digitalSignature,keyEncipherment' 'extendedKeyUsage=serverAuth' \
    >"$name.ext"
  if [ -z "$start" ]; then
    quiet openssl x509 -req -in "$name.csr" -CA "$ca.pem" -CAkey "$ca.key" -CAcreateserial \
      -days 30 -extfile "$name.ext" -out "$name.pem"
  else
    # Dates of its own: through openssl ca, with a throw-away database.
    mkdir -p "ca-$name"
    : >"ca-$name/index.txt"
    echo 01 >"ca-$name/serial"
    printf '%s\n' '[ca]' 'default_ca=test' '[test]' "dir=ca-$name" 'database=$dir/index.txt' \
      'serial=$dir/serial' 'new_certs_dir=$dir' 'default_md=sha256' 'policy=any' 'copy_extensions=none' \
      '[any]' 'commonName=supplied' >"ca-$name/ca.cnf"
    quiet openssl ca -batch -config "ca-$name/ca.cnf" -cert "$ca.pem" -keyfile "$ca.key" -in "$name.csr" \
      -startdate "$start" -enddate "$end" -extfile "$name.ext" -out "$name.pem" -notext
  fi
  rm -f "$name.csr" "$name.ext"
}
sign good ca localhost,tvmimoza.test
sign expired ca localhost,tvmimoza.test 20200101000000Z 20200201000000Z
sign wrongname ca other-site.invalid
sign untrusted other-ca localhost,tvmimoza.test
