// Makes the test keys that use RFC 9580 algorithms with OpenPGP.js, and
// lists every key of those files for tests/fixtures/keys/keys.tsv.
//
//   node make-keys.mjs OUTDIR           write v6-ed25519, v6-ed448 and
//                                       v4-ed25519-rfc9580 (.asc and .gpg)
//   node make-keys.mjs --table OUTDIR   print their table lines
import * as openpgp from 'openpgp';
import { readFileSync, writeFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';

const made = [
  // Version 6, Ed25519 primary key (certify only by default in OpenPGP.js:
  // certify+sign), a signing subkey and an X25519 encryption subkey.
  { name: 'v6-ed25519', type: 'curve25519', v6: true, subkeys: [{ sign: true }, {}] },
  // Version 6, Ed448 primary key and an X448 encryption subkey.
  { name: 'v6-ed448', type: 'curve448', v6: true, subkeys: [{}] },
  // Version 4 key with the RFC 9580 algorithm IDs (Ed25519 = 27, X25519 = 25).
  { name: 'v4-ed25519-rfc9580', type: 'curve25519', v6: false, subkeys: [{}] },
];

const algoIds = {
  rsaEncryptSign: 1, rsaEncrypt: 2, rsaSign: 3, elgamal: 16, dsa: 17, ecdh: 18, ecdsa: 19,
  eddsaLegacy: 22, x25519: 25, x448: 26, ed25519: 27, ed448: 28,
};

async function generate(out) {
  for (const m of made) {
    const { privateKey } = await openpgp.generateKey({
      type: m.type,
      userIDs: [{ name: m.name, email: `${m.name}@example.org` }],
      subkeys: m.subkeys,
      format: 'object',
      config: { v6Keys: m.v6 },
    });
    writeFileSync(join(out, `${m.name}.asc`), privateKey.armor());
    writeFileSync(join(out, `${m.name}.gpg`), privateKey.write());
  }
}

function secretState(k) {
  if (!k.keyPacket.isDecrypted) return 'none';
  if (k.keyPacket.isDummy && k.keyPacket.isDummy()) return 'stub';
  return k.keyPacket.isDecrypted() ? 'cleartext' : 'protected';
}

function line(file, cert, role, k) {
  const p = k.keyPacket;
  const info = k.getAlgorithmInfo();
  const bits = info.bits ?? '';
  const curve = info.curve ?? '';
  return [file, cert, role, p.version, algoIds[info.algorithm] ?? info.algorithm, bits, curve,
    k.getFingerprint().toUpperCase(), k.getKeyID().toHex().toUpperCase(), secretState(k),
    'openpgpjs'].join('\t');
}

async function table(out) {
  const files = readdirSync(out).filter((f) => /^(v6-|v4-ed25519-rfc9580)/.test(f)).sort();
  for (const f of files) {
    const data = readFileSync(join(out, f));
    const keys = f.endsWith('.asc')
      ? await openpgp.readKeys({ armoredKeys: data.toString() })
      : await openpgp.readKeys({ binaryKeys: new Uint8Array(data) });
    keys.forEach((key, i) => {
      console.log(line(f, i, 'primary', key));
      for (const sub of key.getSubkeys()) console.log(line(f, i, 'subkey', sub));
    });
  }
}

if (process.argv[2] === '--table') await table(process.argv[3]);
else await generate(process.argv[2]);
