#!/usr/bin/env bash
# Builds the saved-state and .vstpreset fuzzers with clang (libFuzzer,
# AddressSanitizer, UBSan) in ./build-fuzz and runs each for a bounded time
# (FUZZ_SECONDS, default 60).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-60}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_FUZZ=ON \
    -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCHMARKS=OFF -DVELMORA_BUILD_TOOLS=OFF > /dev/null
cmake --build build-fuzz --target velmora_state_fuzzer velmora_vstpreset_fuzzer -j "${JOBS:-$(nproc)}"

corpus=build-fuzz/corpus
preset_corpus=build-fuzz/preset-corpus
mkdir -p "$corpus" "$preset_corpus"
python3 - "$corpus" build-fuzz/state.dict "$preset_corpus" build-fuzz/preset.dict <<'PY'
import re, struct, sys, os
corpus, dictionary, preset_corpus, preset_dictionary = sys.argv[1:5]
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

# .vstpreset files around those states: the header with this plug-in's class
# ID (JUCE's prefix, then the manufacturer and plug-in codes), chunks, the list.
cmake_lists = open('CMakeLists.txt').read()
codes = [re.search(r'\b%s (\w{4})' % key, cmake_lists).group(1) for key in ('PLUGIN_MANUFACTURER_CODE', 'PLUGIN_CODE')]
class_id = ''.join('%08X' % word for word in [0xABCDEF01, 0x9182FAEB] + [int.from_bytes(c.encode(), 'big') for c in codes])
def vstpreset(chunks, list_first=False):
    header_size, entry_size = 48, 20
    list_size = 8 + entry_size * len(chunks)
    offset = header_size + (list_size if list_first else 0)
    entries, data = [], b''
    for chunk_id, payload in chunks:
        entries.append(chunk_id + struct.pack('<qq', offset + len(data), len(payload)))
        data += payload
    list_offset = header_size if list_first else header_size + len(data)
    chunk_list = b'List' + struct.pack('<i', len(chunks)) + b''.join(entries)
    header = b'VST3' + struct.pack('<i', 1) + class_id.encode() + struct.pack('<q', list_offset)
    return header + (chunk_list + data if list_first else data + chunk_list)
info = b'<?xml version="1.0" encoding="utf-8"?><MetaInfo><Attribute id="Name" value="Seed" type="string" flags=""/></MetaInfo>'
state = blob('<?xml version="1.0" encoding="UTF-8"?> <PARAMETERS stateVersion="4" presetName="Seed">%s</PARAMETERS>' % params)
preset_seeds = {
    'preset': vstpreset([(b'Comp', state), (b'Info', info)]),
    'list-first': vstpreset([(b'Info', info), (b'Comp', state)], list_first=True),
    'version1': vstpreset([(b'Comp', seeds['version1'])]),
    'two-components': vstpreset([(b'Comp', seeds['lowercase']), (b'Comp', state)]),
    'no-component': vstpreset([(b'Info', info)]),
    'not-a-number': vstpreset([(b'Comp', blob('<PARAMETERS stateVersion="4"><PARAM id="mix" value="1e999"/></PARAMETERS>'))]),
}
for name, data in preset_seeds.items():
    with open(os.path.join(preset_corpus, name), 'wb') as f:
        f.write(data)
with open(preset_dictionary, 'w') as f:
    f.writelines('"%s"\n' % token for token in ['VST3', 'Comp', 'Info', 'List', class_id, 'presetName'])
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

cat build-fuzz/state.dict >> build-fuzz/preset.dict

fuzz() { # reader, corpus, dictionary
    ASAN_OPTIONS=detect_leaks=0 "build-fuzz/tests/fuzz/velmora_$1_fuzzer" \
        -max_total_time="$seconds" -max_len=131072 -timeout=10 -artifact_prefix=build-fuzz/ -dict="$3" -print_final_stats=1 "$2" 2>&1 | tail -n 20
}
fuzz state "$corpus" build-fuzz/state.dict
fuzz vstpreset "$preset_corpus" build-fuzz/preset.dict
echo "fuzz: ${seconds} s each of the state and .vstpreset readers, no crash"
