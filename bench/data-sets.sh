# The three data sets both benches use, made once in DIR and then reused:
# big/ one 1 GiB file, mid/ 400 files of 2.5 MiB in 20 directories,
# small/ 20,000 files of 1 to 8 KiB in 100 directories (sizes from a fixed
# seed, contents random). Sourced by the bench scripts:
#   make_data_sets DIR
make_data_sets() {
  local data=$1 d f
  mkdir -p "$data"
  if [[ ! -f $data/big/one.img ]]; then
    mkdir -p "$data/big"
    head -c 1073741824 /dev/urandom >"$data/big/one.img"
  fi
  if [[ ! -d $data/mid/d19 ]]; then
    for d in $(seq -w 0 19); do
      mkdir -p "$data/mid/d$d"
      for f in $(seq -w 0 19); do head -c 2621440 /dev/urandom >"$data/mid/d$d/f$f.bin"; done
    done
  fi
  if [[ ! -d $data/small/d99 ]]; then
    mkdir -p "$data/small"
    perl -e '
      srand(1);
      open(my $r, "<", "/dev/urandom") or die;
      for my $i (0 .. 19999) {
        my $d = sprintf("%s/d%02d", $ARGV[0], $i % 100);
        mkdir $d;
        read($r, my $buf, 1024 + int(rand(7169)));
        open(my $f, ">", sprintf("%s/f%05d", $d, $i)) or die;
        print $f $buf;
        close $f;
      }' "$data/small"
  fi
}
