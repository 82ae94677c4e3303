#!/usr/bin/env bash
# Builds the saved-state fuzzer with clang (libFuzzer, AddressSanitizer, UBSan)
# in ./build-fuzz and runs it for a bounded time (FUZZ_SECONDS, default 60).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-60}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_FUZZ=ON \
    -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCHMARKS=OFF -DVELMORA_BUILD_TOOLS=OFF > /dev/null
cmake --build build-fuzz --target velmora_state_fuzzer -j "${JOBS:-$(nproc)}"

corpus=build-fuzz/corpus
mkdir -p "$corpus"
python3 - "$corpus" build-fuzz/state.dict <<'PY'
import re, struct, sys, os
corpus, dictionary = sys.argv[1], sys.argv[2]
# The state's magic and names, as the plug-in defines them.
state_format = open('state/StateFormat.h').read()
magic = int(re.search(r'magic = (0x[0-9a-fA-F]+)', state_format).group(1), 16)
names = re.findall(r'= "([^"]+)"', state_format)
names += re.findall(r'propertyId \{ "([^"]+)"', open('kit/InstanceAccent.h').read())
with open(dictionary, 'w') as f:
    f.write('"%s"\n' % struct.pack('<I', magic).decode('latin-1'))
    f.writelines('"%s"\n' % name for name in names)
def blob(text):
    raw = text.encode()
    return struct.pack('<II', magic, len(raw)) + raw + b'\0'
params = ''.join('<PARAM id="%s" value="%s"/>' % p for p in
                 [('preDelay', '20'), ('decay', '5'), ('pitch', '4'), ('lowCut', '150'), ('freeze', '1')])
seeds = {
    'current': blob('<?xml version="1.0" encoding="UTF-8"?> <PARAMETERS accentHue="0.25" stateVersion="4">%s</PARAMETERS>' % params),
    'version1': blob('<?xml version="1.0" encoding="UTF-8"?> <PARAMETERS stateVersion="1">%s</PARAMETERS>' % params),
    'lowercase': blob('<parameters stateVersion="2"><PARAM id="pitch" value="9"/></parameters>'),
    'nested': blob('<PARAMETERS>' + '<a>' * 40 + '</a>' * 40 + '</PARAMETERS>'),
    'marks-in-text': blob('<PARAMETERS>' + '<a>/>' * 200 + '</PARAMETERS>'),
    'marks-in-attribute': blob('<PARAMETERS>' + '<a b=\'/>\' c="</">' * 200 + '</PARAMETERS>'),
    'marks-in-comment': blob('<PARAMETERS>' + '<a><!--</ />-->' * 200 + '</PARAMETERS>'),
    'marks-in-cdata': blob('<PARAMETERS>' + '<a><![CDATA[</ />]]>' * 200 + '</PARAMETERS>'),
    'entity': blob('<?xml version="1.0"?><!DOCTYPE PARAMETERS [<!ENTITY a "&b;"><!ENTITY b "&a;">]>'
                   '<PARAMETERS stateVersion="4"><PARAM id="decay" value="&a;"/></PARAMETERS>'),
    'references': blob('<PARAMETERS accentHue=\'0.5\' stateVersion="4">\n <PARAM value="&#50;" id="a&amp;&lt;&#x41;"/>\n</PARAMETERS>'),
}
for name, data in seeds.items():
    with open(os.path.join(corpus, name), 'wb') as f:
        f.write(data)
PY

cp tests/fuzz/regressions/* "$corpus"/

cat >> build-fuzz/state.dict <<'DICT'
"pitch"
"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
"<!DOCTYPE"
"<!ENTITY"
"SYSTEM"
"&a;"
"&amp;"
"&#65;"
"&#x41;"
"<!--"
"-->"
"<![CDATA["
"]]>"
"<?"
"?>"
"/>"
"</"
"=\""
"='"
"<a>"
DICT

ASAN_OPTIONS=detect_leaks=0 build-fuzz/tests/fuzz/velmora_state_fuzzer \
    -max_total_time="$seconds" -max_len=131072 -timeout=10 -artifact_prefix=build-fuzz/ -dict=build-fuzz/state.dict -print_final_stats=1 "$corpus" 2>&1 | tail -n 20
echo "fuzz: ${seconds} s of the state reader, no crash"
