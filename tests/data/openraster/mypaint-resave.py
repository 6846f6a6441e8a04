# Opens an OpenRaster file in MyPaint's document model and saves it again,
# as MyPaint's File > Save does.
import sys
sys.path.insert(0, '/usr/lib/mypaint')
import lib.document
doc = lib.document.Document()
doc.load(sys.argv[1])
doc.save(sys.argv[2])
