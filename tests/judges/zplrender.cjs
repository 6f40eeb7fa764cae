// Renders every label of a ZPL file to PNG with zpl-renderer-js (a ZPL renderer others wrote),
// at 8 dots a mm on 100.01 x 180.45 mm: node zplrender.cjs FILE.zpl PREFIX writes PREFIX-0.png,
// PREFIX-1.png ... and prints how many labels it drew.
const path = require("node:path");
const fs = require("node:fs");
const { ready } = require(path.join(__dirname, "node_modules", "zpl-renderer-js"));

(async () => {
  const { api } = await ready;
  const zpl = fs.readFileSync(process.argv[2], "latin1");
  const labels = await api.zplToBase64MultipleAsync(zpl, 100.01, 180.45, 8);
  labels.forEach((label, i) => fs.writeFileSync(`${process.argv[3]}-${i}.png`, Buffer.from(label, "base64")));
  console.log(labels.length);
})().catch((e) => {
  console.error(String(e));
  process.exit(1);
});
