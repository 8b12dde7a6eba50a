#!/usr/bin/env python3
# What several format writers share beyond the meta-stream writer.
import metastream as ms

# The rotation, then the translation. No class flag 0x2: a Transform member
# stands in a block.
TRANSFORM = ms.Class('Transform', [('mRot', 'Quaternion'), ('mTrans', 'Vector3')])

