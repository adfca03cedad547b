# Reads a DXF file with ezdxf, audits it and prints the number of errors and the extents of
# its model space: "errors xmin ymin xmax ymax"; the errors follow, one a line.
import sys

import ezdxf
from ezdxf import bbox

doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
box = bbox.extents(doc.modelspace())
print(len(auditor.errors), box.extmin.x, box.extmin.y, box.extmax.x, box.extmax.y)
for e in auditor.errors:
    print(e.message)
