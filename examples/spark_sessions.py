"""Counts page views per country and minute from a Kafka topic (PySpark)."""
from pyspark.sql import SparkSession
from pyspark.sql.functions import broadcast, col, from_json, window

spark = SparkSession.builder \
    .appName("page-views") \
    .config("spark.sql.shuffle.partitions", "8") \
    .getOrCreate()

views = spark.readStream \
    .format("kafka") \
    .option("kafka.bootstrap.servers", "kafka:9092") \
    .option("subscribe", "page-views") \
    .load() \
    .select(from_json(col("value").cast("string"), VIEW_SCHEMA).alias("v")) \
    .select("v.*")

countries = spark.read.parquet("s3://dims/countries").cache()
located = views.join(broadcast(countries), on="country_code")

per_minute = located \
    .groupBy(window("viewed_at", "1 minute"), "country") \
    .count()

query = per_minute.writeStream \
    .format("console") \
    .start()
query.awaitTermination()
