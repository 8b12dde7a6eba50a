// Validates a glTF file with the glTF validator library; prints its report's
// messages and exits with 1 when it reports any error.
// usage: node gltf_validate.js FILE
const fs = require('fs');
const path = require('path');
const validator = require('gltf-validator');

const file = process.argv[2];
const folder = path.dirname(file);
validator.validateBytes(new Uint8Array(fs.readFileSync(file)), {
    uri: path.basename(file),
    externalResourceFunction: (uri) => new Promise((resolve, reject) => {
        fs.readFile(path.join(folder, decodeURIComponent(uri)), (err, data) => err ? reject(err.toString()) : resolve(new Uint8Array(data)));
    }),
}).then((report) => {
    for (const m of report.issues.messages) console.log(`${['error', 'warning', 'info', 'hint'][m.severity]} ${m.code} ${m.pointer || ''}: ${m.message}`);
    console.log(`errors ${report.issues.numErrors} warnings ${report.issues.numWarnings}`);
    process.exit(report.issues.numErrors > 0 ? 1 : 0);
}, (error) => {
    console.log(`validation failed: ${error}`);
    process.exit(1);
});
