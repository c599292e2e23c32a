from pyspark.sql import SparkSession
spark = SparkSession.builder.getOrCreate()
events = spark.readStream.format("kafka").option("subscribe", "clicks").load()
counts = events.withWatermark("ts", "10 minutes").groupBy("user_id").count()
query = (counts.writeStream
    .outputMode("update")
    .option("checkpointLocation", "/tmp/ckpt")
    .trigger(processingTime="1 minute")
    .start())
