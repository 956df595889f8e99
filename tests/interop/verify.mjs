// Verifies every detached signature in a signature file with OpenPGP.js.
//
//   node verify.mjs DATA SIGFILE KEYFILE...
//
// SIGFILE may hold several armored blocks one after the other (each is read
// on its own: the library reads only the first block of a text) or several
// binary signature packets back to back. For each signature one line is
// printed: "good <issuer fingerprint> <hash> v<version>" or "bad <issuer> <reason>".
// Exit status 0 when there is at least one signature and every one is good,
// 1 otherwise, 2 on unreadable input.
import { readFile } from 'node:fs/promises';
import * as openpgp from 'openpgp';

const [dataPath, sigPath, ...keyPaths] = process.argv.slice(2);
if (!dataPath || !sigPath || keyPaths.length === 0) {
  console.error('usage: node verify.mjs DATA SIGFILE KEYFILE...');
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

try {
  const data = new Uint8Array(await readFile(dataPath));
  const keys = (await Promise.all(keyPaths.map(loadKeys))).flat();
  const sigs = await loadSignatures(sigPath);
  let good = 0;
  let total = 0;
  for (const signature of sigs) {
    const message = await openpgp.createMessage({ binary: data });
    const res = await openpgp.verify({ message, signature, verificationKeys: keys });
    for (const s of res.signatures) {
      total++;
      const pkt = (await s.signature).packets[0];
      const fpr = pkt.issuerFingerprint ? Buffer.from(pkt.issuerFingerprint).toString('hex') : s.keyID.toHex();
      const hash = openpgp.enums.read(openpgp.enums.hash, pkt.hashAlgorithm);
      try {
        await s.verified;
        good++;
        console.log(`good ${fpr} ${hash} v${pkt.version}`);
      } catch (e) {
        console.log(`bad ${fpr} ${e.message}`);
      }
    }
  }
  process.exit(total > 0 && good === total ? 0 : 1);
} catch (e) {
  console.error(`verify.mjs: ${e.message}`);
  process.exit(2);
}
