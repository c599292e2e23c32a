import apache_beam as beam

with beam.Pipeline() as p:
    a = p | "ReadA" >> beam.io.ReadFromText("gs://a/*.csv")
    b = p | beam.io.ReadFromText("gs://b/*.csv")
    joined = {"a": a, "b": b} | beam.CoGroupByKey()
    merged = (a, b) | beam.Flatten()
    parts = merged | beam.Partition(by_tenant, 4)
    combined = parts[0] | beam.CombinePerKey(MeanFn())
    combined | beam.io.WriteToPubSub(topic="t")
    combined | beam.io.WriteToAvro("out")
    x | beam.ParDo
    y | beam.ParDo(CountFn()) | beam.GroupByKey() | beam.GroupByKey()
