// Verifies every detached signature in signature files with OpenPGP.js.
//
//   node verify.mjs KEYFILE... -- DATA SIGFILE [DATA SIGFILE]...
//
// A SIGFILE may hold several armored blocks one after the other (each is
// read on its own: the library reads only the first block of a text) or
// several binary signature packets back to back. For each signature one
// line is printed: "SIGFILE good <issuer fingerprint> <hash> v<version>" or
// "SIGFILE bad <issuer> <reason>"; a file without any signature prints
// "SIGFILE none". Exit status 0 when every file holds at least one
// signature and every signature is good, 1 otherwise, 2 on unreadable input.
import { readFile } from 'node:fs/promises';
import * as openpgp from 'openpgp';

// OpenPGP.js refuses DSA keys by policy; the signer supports them, and what
// is checked here is the signature itself.
openpgp.config.rejectPublicKeyAlgorithms = new Set();

const args = process.argv.slice(2);
const sep = args.indexOf('--');
const keyPaths = sep < 0 ? [] : args.slice(0, sep);
const pairs = sep < 0 ? [] : args.slice(sep + 1);
if (keyPaths.length === 0 || pairs.length === 0 || pairs.length % 2) {
  console.error('usage: node verify.mjs KEYFILE... -- DATA SIGFILE [DATA SIGFILE]...');
  process.exit(2);
}

async function loadKeys(path) {
  const bytes = await readFile(path);
  const text = bytes.toString('latin1');
  if (text.includes('-----BEGIN PGP')) return openpgp.readKeys({ armoredKeys: text });
  return openpgp.readKeys({ binaryKeys: new Uint8Array(bytes) });
}

async function loadSignatures(path) {
  const bytes = await readFile(path);
  const text = bytes.toString('latin1');
  if (!text.startsWith('-----BEGIN PGP SIGNATURE-----')) {
    return [await openpgp.readSignature({ binarySignature: new Uint8Array(bytes) })];
  }
  const blocks = text.match(/-----BEGIN PGP SIGNATURE-----[\s\S]*?-----END PGP SIGNATURE-----/g) || [];
  return Promise.all(blocks.map((b) => openpgp.readSignature({ armoredSignature: b })));
}

async function verifyFile(keys, dataPath, sigPath) {
  const data = new Uint8Array(await readFile(dataPath));
  let good = 0;
  let total = 0;
  for (const signature of await loadSignatures(sigPath)) {
    const message = await openpgp.createMessage({ binary: data });
    const res = await openpgp.verify({ message, signature, verificationKeys: keys });
    for (const s of res.signatures) {
      total++;
      const pkt = (await s.signature).packets[0];
      const fpr = pkt.issuerFingerprint ? Buffer.from(pkt.issuerFingerprint).toString('hex') : s.keyID.toHex();
      try {
        await s.verified;
        good++;
        const hash = openpgp.enums.read(openpgp.enums.hash, pkt.hashAlgorithm);
        console.log(`${sigPath} good ${fpr} ${hash} v${pkt.version}`);
      } catch (e) {
        console.log(`${sigPath} bad ${fpr} ${e.message}`);
      }
    }
  }
  if (total === 0) console.log(`${sigPath} none`);
  return total > 0 && good === total;
}

try {
  const keys = (await Promise.all(keyPaths.map(loadKeys))).flat();
  let ok = true;
  for (let i = 0; i < pairs.length; i += 2) {
    if (!(await verifyFile(keys, pairs[i], pairs[i + 1]))) ok = false;
  }
  process.exit(ok ? 0 : 1);
} catch (e) {
  console.error(`verify.mjs: ${e.message}`);
  process.exit(2);
}
